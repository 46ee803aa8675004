/*
 * Puts the backup functions behind one object that supplies what they need injected. Encoding
 * passes on the key derivation parameters and the random source, and merging passes on the id
 * generator; the other calls are forwarded without using any member. The members are set in the
 * constructor and not changed by the methods here, so calls do not depend on one another's order.
 */
#include "backup/workspace_backup_service.h"

#include "backup/backup_container.h"

#include <QDateTime>

namespace dorvalink::backup {

// Delegates to the injecting constructor with the standard derivation cost, fresh UUIDs and the
// libsodium random source.
WorkspaceBackupService::WorkspaceBackupService()
    : WorkspaceBackupService(kStandardBackupKdf, [] { return newUuidV4(); }, secureRandomBytes())
{
}

WorkspaceBackupService::WorkspaceBackupService(BackupKdfParams kdf, UuidGenerator newId, RandomBytesSource random)
    : m_kdf(kdf), m_newId(std::move(newId)), m_random(std::move(random))
{
}

// Not a coroutine itself: it copies the members into `writing` and returns the inner task. Adding
// a co_await here would keep `this` in use after a suspension and break the promise that the
// service may go while the task runs.
QCoro::Task<QByteArray> WorkspaceBackupService::encodeWorkspaceBackup(data::WorkspaceBundle bundle,
                                                                      QString appVersionText,
                                                                      std::optional<QString> password) const
{
    // The creation time is taken in UTC at the moment of the call, and the same value ends up in
    // the manifest and is handed to the ZIP writer.
    BackupWriting writing{m_kdf, m_random, QDateTime::currentDateTimeUtc()};
    return backup::encodeWorkspaceBackup(std::move(bundle), std::move(appVersionText), std::move(password),
                                         std::move(writing));
}

QCoro::Task<OpenedBackup> WorkspaceBackupService::openWorkspaceBackup(QByteArray file,
                                                                     std::optional<QString> password) const
{
    // Hands back the inner task directly as well, so nothing of the service is needed while the
    // file is being opened.
    return backup::openWorkspaceBackup(std::move(file), std::move(password));
}

// The `backup::` qualifier is needed here and in the forwards below: the bare name would find the
// member itself and not the free function.
bool WorkspaceBackupService::isEncryptedBackup(QByteArrayView file) { return backup::isEncryptedBackup(file); }

data::WorkspaceBundle WorkspaceBackupService::currentWorkspaceBundle(
    const data::ContactLibrary& library, const QStringList& taskContactIds,
    const QList<data::WatermarkPreset>& savedRecipes, const std::optional<data::WatermarkSettings>& lastUsedSettings)
{
    return backup::currentWorkspaceBundle(library, taskContactIds, savedRecipes, lastUsedSettings);
}

data::WorkspaceBundle WorkspaceBackupService::shareWorkspaceBundle(const data::ContactLibrary& library,
                                                                   const QList<data::WatermarkPreset>& savedRecipes,
                                                                   const ShareSelectionIds& selection)
{
    return backup::shareWorkspaceBundle(library, savedRecipes, selection);
}

ImportPreview WorkspaceBackupService::computeImportPreview(const data::WorkspaceBundle& current,
                                                           const data::WorkspaceBundle& backup)
{
    // `backup` is also a parameter here, but a name before `::` is looked up only among namespaces
    // and types, so this still calls the free function.
    return backup::computeImportPreview(current, backup);
}

// Needs an instance, unlike the other bundle functions, because it passes on m_newId. With an
// injected generator that gives a fixed sequence, a test can foresee the ids handed to the merge.
data::WorkspaceBundle WorkspaceBackupService::mergeImportedWorkspace(const data::WorkspaceBundle& current,
                                                                     const data::WorkspaceBundle& backup,
                                                                     const ImportChoice& choice) const
{
    return backup::mergeImportedWorkspace(current, backup, choice, m_newId);
}

} // namespace dorvalink::backup

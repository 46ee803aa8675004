#pragma once

// The backup service the main screen holds: it writes and opens backup files and builds, previews and
// merges the bundles of an import. It keeps nothing between calls; what it is made with (the key
// derivation cost, the id generator of the merge, the random source for salts and nonces) is injected so
// that tests can run it fast and reproducibly.

#include "backup/backup_kdf_params.h"
#include "backup/import_preview.h"
#include "backup/random_bytes.h"
#include "backup/workspace_backup_file.h"
#include "backup/workspace_bundles.h"
#include "backup/workspace_merge.h"
#include "common/uuid.h"

#include <QCoro/QCoroTask>

namespace dorvalink::backup {

class WorkspaceBackupService {
public:
    WorkspaceBackupService();
    WorkspaceBackupService(BackupKdfParams kdf, UuidGenerator newId, RandomBytesSource random);

    const BackupKdfParams& kdfParams() const { return m_kdf; }

    // Writing and opening. The returned tasks own copies of everything they use: the service may go while
    // they run.
    QCoro::Task<QByteArray> encodeWorkspaceBackup(data::WorkspaceBundle bundle, QString appVersionText,
                                                  std::optional<QString> password) const;
    QCoro::Task<OpenedBackup> openWorkspaceBackup(QByteArray file, std::optional<QString> password) const;
    static bool isEncryptedBackup(QByteArrayView file);

    // Bundles of an import.
    static data::WorkspaceBundle currentWorkspaceBundle(const data::ContactLibrary& library,
                                                        const QStringList& taskContactIds,
                                                        const QList<data::WatermarkPreset>& savedRecipes,
                                                        const std::optional<data::WatermarkSettings>& lastUsedSettings);
    static data::WorkspaceBundle shareWorkspaceBundle(const data::ContactLibrary& library,
                                                      const QList<data::WatermarkPreset>& savedRecipes,
                                                      const ShareSelectionIds& selection);
    static ImportPreview computeImportPreview(const data::WorkspaceBundle& current, const data::WorkspaceBundle& backup);
    data::WorkspaceBundle mergeImportedWorkspace(const data::WorkspaceBundle& current, const data::WorkspaceBundle& backup,
                                                 const ImportChoice& choice) const;

private:
    BackupKdfParams m_kdf;
    UuidGenerator m_newId;
    RandomBytesSource m_random;
};

} // namespace dorvalink::backup

// The backup and restore menu, and the two ways of writing a backup: the whole workspace for moving to
// another computer, or chosen items for a colleague.

#include "workspace/workspace_screen_state.h"

#include "backup/backup_file_names.h"
#include "localization/korean_translation.h"
#include "platform/file_dialogs.h"
#include "workspace/control/release_check_controller.h"
#include "workspace/services/workspace_texts.h"

namespace dorvalink::workspace {

bool WorkspaceScreenState::canOpenBackupMenu() const
{
    const bool restored = isLibraryRestored && areRecipesRestored;
    return (restored || isWorkspaceReadOnly) && !m_exportController->isRunning();
}

void WorkspaceScreenState::openBackupMenu()
{
    if (canOpenBackupMenu())
        startDetached(runBackupMenu());
}

QCoro::Task<void> WorkspaceScreenState::runBackupMenu()
{
    // A second request while a flow runs is dropped, not queued; once quitting has begun no flow may start
    // that the window's end would cut short.
    if (isBackupRunning || isQuitting || !m_mounted)
        co_return;
    const QPointer<WorkspaceScreenState> state = self();
    SharedPromise<void> ended;
    m_backupFlowEnded = ended;
    rebuild(WorkspaceConcern::screen, [this] { isBackupRunning = true; });

    std::exception_ptr failure;
    try {
        const std::shared_ptr<WorkspaceDialogs> dialogs = m_services.dialogs;
        QCoro::Task<std::optional<backup::BackupMenuChoice>> menu = dialogs->chooseBackupAction();
        const std::optional<backup::BackupMenuChoice> choice = co_await std::move(menu);
        if (mounted(state) && choice) {
            QCoro::Task<void> flow = runBackupFlow(*choice);
            co_await std::move(flow);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (state)
        rebuild(WorkspaceConcern::screen, [this] { isBackupRunning = false; });
    ended.resolve();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> WorkspaceScreenState::runBackupFlow(backup::BackupMenuChoice choice)
{
    // Until the stored workspace has been read there is nothing of the user's to write into a backup, and
    // only a replace can bring the workspace back.
    if (isWorkspaceReadOnly && choice != backup::BackupMenuChoice::importBackup) {
        QCoro::Task<void> shown = showMessageDialog(onlyReplaceWhileReadOnlyMessage());
        co_await std::move(shown);
        co_return;
    }
    QCoro::Task<void> flow = choice == backup::BackupMenuChoice::fullBackup    ? exportFullBackup()
                             : choice == backup::BackupMenuChoice::shareBackup ? exportShareBackup()
                                                                               : importWorkspaceBackup();
    co_await std::move(flow);
}

QCoro::Task<void> WorkspaceScreenState::exportFullBackup()
{
    const QPointer<WorkspaceScreenState> state = self();
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_services.dialogs;
    QCoro::Task<std::optional<QString>> asking =
        dialogs->askNewBackupPassword(shell::translateForState(QStringLiteral("전체 이전용 백업 암호")));
    const std::optional<QString> password = co_await std::move(asking);
    if (!mounted(state) || !password)
        co_return;
    QCoro::Task<void> writing = writeBackupFile([this] { return currentBundle(); }, password,
                                                backup::BackupFileKind::full,
                                                QStringLiteral("전체 백업을 만들지 못했습니다: "));
    co_await std::move(writing);
}

QCoro::Task<void> WorkspaceScreenState::exportShareBackup()
{
    const QPointer<WorkspaceScreenState> state = self();
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_services.dialogs;
    QCoro::Task<std::optional<backup::ShareSelection>> choosing = dialogs->chooseShareSelection(library, savedRecipes);
    const std::optional<backup::ShareSelection> selection = co_await std::move(choosing);
    if (!mounted(state) || !selection)
        co_return;
    const backup::ShareSelectionIds ids{selection->contactIds, selection->groupIds, selection->presetIds};
    QCoro::Task<void> writing = writeBackupFile(
        [this, ids] { return backup::WorkspaceBackupService::shareWorkspaceBundle(library, savedRecipes, ids); },
        selection->encrypt ? selection->password : std::nullopt, backup::BackupFileKind::share,
        QStringLiteral("공유 백업을 만들지 못했습니다: "));
    co_await std::move(writing);
}

QCoro::Task<void> WorkspaceScreenState::writeBackupFile(std::function<data::WorkspaceBundle()> makeBundle,
                                                        std::optional<QString> password, backup::BackupFileKind kind,
                                                        QString failurePrefix)
{
    const QPointer<WorkspaceScreenState> state = self();
    std::exception_ptr failure;
    try {
        // A library edit still being stored goes into the backup too.
        QCoro::Task<void> librarySaved = pendingLibrarySave();
        co_await std::move(librarySaved);
        if (!mounted(state))
            co_return;
        QCoro::Task<QByteArray> encoding =
            backupService.encodeWorkspaceBackup(makeBundle(), m_releaseCheck->versionText(), password);
        const QByteArray bytes = co_await std::move(encoding);
        if (!mounted(state))
            co_return;
        QCoro::Task<bool> saving = saveBackupFile(bytes, backup::backupFileName(kind, backupFileTimestamp()));
        co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && state) {
        QCoro::Task<void> shown = showBackupFailure(failurePrefix, failure);
        co_await std::move(shown);
    }
}

QCoro::Task<bool> WorkspaceScreenState::saveBackupFile(QByteArray bytes, QString suggestedName)
{
    const std::shared_ptr<platform::FileDialogs> files = fileDialogs();
    QCoro::Task<std::optional<QString>> saving = files->saveFile(std::move(suggestedName), std::move(bytes));
    const std::optional<QString> place = co_await std::move(saving);
    co_return place.has_value();
}

QString WorkspaceScreenState::backupFileTimestamp() const
{
    return backup::backupFileTimestamp(m_services.now());
}

std::shared_ptr<platform::FileDialogs> WorkspaceScreenState::fileDialogs() const
{
    return m_services.fileDialogs ? m_services.fileDialogs : platform::sharedFileDialogs();
}

QCoro::Task<void> WorkspaceScreenState::showBackupFailure(QString prefix, std::exception_ptr error)
{
    QCoro::Task<void> shown = showMessageDialog(prefix + describeError(error));
    co_await std::move(shown);
}

} // namespace dorvalink::workspace

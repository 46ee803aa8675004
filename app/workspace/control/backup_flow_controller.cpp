// The backup menu, and the two ways of writing a backup: the whole workspace for moving to another computer,
// or chosen items for a colleague.

#include "workspace/control/backup_flow_controller.h"

#include "export/describe_error.h"
#include "localization/korean_translation.h"
#include "platform/file_dialogs.h"
#include "workspace/services/workspace_texts.h"

namespace dorvalink::workspace {

// The backup service is initialised from the inputs, so m_inputs must stay declared before
// m_service. A default service is used when the inputs carry none.
BackupFlowController::BackupFlowController(BackupFlowInputs inputs, QObject* parent)
    : QObject(parent),
      m_inputs(std::move(inputs)),
      m_service(m_inputs.services.backupService.value_or(backup::WorkspaceBackupService()))
{
    // No flow has run yet; unresolved, this would keep a quit before the first flow waiting.
    m_flowEnded.resolve();
}

bool BackupFlowController::alive(const QPointer<BackupFlowController>& guard)
{
    // The guard is tested first because the inputs belong to the controller and are gone with it.
    return guard && guard->m_inputs.isAlive();
}

QCoro::Task<void> BackupFlowController::runMenu()
{
    // A second request while a flow runs is dropped, not queued; once quitting has begun no flow may start
    // that the window's end would cut short.
    if (m_running || m_inputs.isQuitting() || !m_inputs.isAlive())
        co_return;
    // The controller can be destroyed while the coroutine is suspended, so members are touched
    // after a co_await only once this guard has been checked.
    const QPointer<BackupFlowController> guard = self();
    // Each flow gets a fresh promise, as the previous one is already settled. The local handle
    // lets the flow settle it even after the controller has gone.
    SharedPromise<void> ended;
    m_flowEnded = ended;
    // Set before the first suspension, so a second request made while the menu is open is already
    // turned away.
    m_running = true;
    Q_EMIT runningChanged();

    std::exception_ptr failure;
    try {
        const std::shared_ptr<WorkspaceDialogs> dialogs = m_inputs.services.dialogs;
        QCoro::Task<std::optional<backup::BackupMenuChoice>> menu = dialogs->chooseBackupAction();
        const std::optional<backup::BackupMenuChoice> choice = co_await std::move(menu);
        if (alive(guard) && choice) {
            QCoro::Task<void> flow = runFlow(*choice);
            co_await std::move(flow);
        }
    } catch (...) {
        // Kept until the flag and the promise below are settled, then rethrown; otherwise a failed
        // flow would block the menu and quitting.
        failure = std::current_exception();
    }
    // Checks only the controller, not the screen: the flag has to be cleared even when the screen
    // has ended.
    if (guard) {
        m_running = false;
        Q_EMIT runningChanged();
    }
    // Comes after the flag is cleared, so whoever waits for the end finds isRunning() false.
    ended.resolve();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> BackupFlowController::runFlow(backup::BackupMenuChoice choice)
{
    // Until the stored workspace has been read there is nothing of the user's to write into a backup, and
    // only a replace can bring the workspace back.
    if (m_inputs.isReadOnly() && choice != backup::BackupMenuChoice::importBackup) {
        QCoro::Task<void> shown = m_inputs.showMessage(onlyReplaceWhileReadOnlyMessage());
        co_await std::move(shown);
        co_return;
    }
    QCoro::Task<void> flow = choice == backup::BackupMenuChoice::fullBackup    ? exportFullBackup()
                             : choice == backup::BackupMenuChoice::shareBackup ? exportShareBackup()
                                                                               : importWorkspaceBackup();
    co_await std::move(flow);
}

QCoro::Task<void> BackupFlowController::exportFullBackup()
{
    const QPointer<BackupFlowController> guard = self();
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_inputs.services.dialogs;
    QCoro::Task<std::optional<QString>> asking =
        dialogs->askNewBackupPassword(shell::translateForState(QStringLiteral("전체 이전용 백업 암호")));
    const std::optional<QString> password = co_await std::move(asking);
    // No password means the dialog was cancelled, so no unencrypted full backup is written in its
    // place.
    if (!alive(guard) || !password)
        co_return;
    // Hands over the function, not a bundle, so the workspace is read after the library saves have
    // ended.
    QCoro::Task<void> writing = writeBackupFile(m_inputs.currentBundle, password, backup::BackupFileKind::full,
                                                QStringLiteral("전체 백업을 만들지 못했습니다: "));
    co_await std::move(writing);
}

QCoro::Task<void> BackupFlowController::exportShareBackup()
{
    const QPointer<BackupFlowController> guard = self();
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_inputs.services.dialogs;
    // This snapshot only fills the selection dialog; the backup itself is made from a later one.
    const data::WorkspaceBundle current = m_inputs.currentBundle();
    QCoro::Task<std::optional<backup::ShareSelection>> choosing =
        dialogs->chooseShareSelection(current.library, current.presets);
    const std::optional<backup::ShareSelection> selection = co_await std::move(choosing);
    if (!alive(guard) || !selection)
        co_return;
    // Only the ids are kept from the dialog, so an item edited in the meantime is written in its
    // newer form.
    const backup::ShareSelectionIds ids{selection->contactIds, selection->groupIds, selection->presetIds};
    // The items as they are when the library saves have ended.
    const std::function<data::WorkspaceBundle()> makeBundle = [currentBundle = m_inputs.currentBundle, ids] {
        const data::WorkspaceBundle current = currentBundle();
        return backup::WorkspaceBackupService::shareWorkspaceBundle(current.library, current.presets, ids);
    };
    // A password is passed only when encryption was chosen; one left over in the selection is
    // ignored.
    QCoro::Task<void> writing =
        writeBackupFile(makeBundle, selection->encrypt ? selection->password : std::nullopt,
                        backup::BackupFileKind::share, QStringLiteral("공유 백업을 만들지 못했습니다: "));
    co_await std::move(writing);
}

QCoro::Task<void> BackupFlowController::writeBackupFile(std::function<data::WorkspaceBundle()> makeBundle,
                                                        std::optional<QString> password, backup::BackupFileKind kind,
                                                        QString failurePrefix)
{
    const QPointer<BackupFlowController> guard = self();
    std::exception_ptr failure;
    try {
        // A library edit still being stored goes into the backup too.
        QCoro::Task<void> librarySaved = m_inputs.librarySaved();
        co_await std::move(librarySaved);
        if (!alive(guard))
            co_return;
        QCoro::Task<QByteArray> encoding =
            m_service.encodeWorkspaceBackup(makeBundle(), m_inputs.appVersionText(), password);
        const QByteArray bytes = co_await std::move(encoding);
        // Checked again after encoding, so no save dialog opens for a screen that has gone.
        if (!alive(guard))
            co_return;
        QCoro::Task<bool> saving = saveBackupFile(bytes, backup::backupFileName(kind, fileTimestamp()));
        // The result is dropped on purpose: a cancelled save ends the flow without a message.
        co_await std::move(saving);
    } catch (...) {
        // A catch block cannot contain co_await, so the error is carried out of it and shown
        // below.
        failure = std::current_exception();
    }
    if (failure && guard) {
        QCoro::Task<void> shown = showFailure(failurePrefix, failure);
        co_await std::move(shown);
    }
}

QCoro::Task<bool> BackupFlowController::saveBackupFile(QByteArray bytes, QString suggestedName)
{
    const std::shared_ptr<platform::FileDialogs> files = fileDialogs();
    QCoro::Task<std::optional<QString>> saving = files->saveFile(std::move(suggestedName), std::move(bytes));
    const std::optional<QString> place = co_await std::move(saving);
    co_return place.has_value();
}

QString BackupFlowController::fileTimestamp() const
{
    return backup::backupFileTimestamp(m_inputs.services.now());
}

std::shared_ptr<platform::FileDialogs> BackupFlowController::fileDialogs() const
{
    // Dialogs given with the services take precedence over the shared platform ones.
    return m_inputs.services.fileDialogs ? m_inputs.services.fileDialogs : platform::sharedFileDialogs();
}

QCoro::Task<void> BackupFlowController::showFailure(QString prefix, std::exception_ptr error)
{
    QCoro::Task<void> shown = m_inputs.showMessage(prefix + exporting::describeError(error));
    co_await std::move(shown);
}

} // namespace dorvalink::workspace

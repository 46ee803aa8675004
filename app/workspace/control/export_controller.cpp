// One export run as the screen sees it: the request taken at the click, its refusals as message dialogs, the
// folder question, the progress dialog over the export runner, and what the run tells the screen.

#include "workspace/control/export_controller.h"

#include "export/describe_error.h"
#include "export/output_folder_opener.h"
#include "localization/korean_translation.h"

#include <QFileInfo>

namespace dorvalink::workspace {

ExportController::ExportController(ExportControllerInputs inputs, QObject* parent)
    : QObject(parent), m_inputs(std::move(inputs))
{
}

// Static, so it can be called when the controller may already be destroyed. The guard is tested
// first because m_inputs is reached through it.
bool ExportController::alive(const QPointer<ExportController>& guard)
{
    return guard && guard->m_inputs.isAlive();
}

QCoro::Task<void> ExportController::run()
{
    if (m_running)
        co_return;
    // The controller can be destroyed during any co_await, so members are touched after one only
    // once this guard has been checked.
    const QPointer<ExportController> guard = self();
    m_running = true;
    m_limitStopped = false;
    m_savedCount = 0;
    const auto run = std::make_shared<exporting::ExportRun>();
    SharedPromise<void> workEnded;
    // Stored before runningChanged goes out, so a listener that calls stopForClose already finds
    // this run's stop flag and promise.
    m_run = run;
    m_workEnded = workEnded;
    Q_EMIT runningChanged();

    std::exception_ptr failure;
    try {
        QCoro::Task<void> running = runChecked(run, workEnded);
        co_await std::move(running);
    } catch (...) {
        // Kept for after the handler, since C++ does not allow co_await inside a catch block.
        failure = std::current_exception();
    }
    if (failure && alive(guard) && !m_inputs.isClosing()) {
        QCoro::Task<void> shown = m_inputs.showMessage(exporting::describeError(failure));
        co_await std::move(shown);
    }

    // Resolved through the local copy and before the guard check, so a close waiting on it is
    // released even when the controller has gone. This also covers the runs that runChecked ends
    // before a dialog opens.
    workEnded.resolve();
    if (!guard)
        co_return;
    m_run.reset();
    m_workEnded.reset();
    m_stopNotice = nullptr;
    if (!m_inputs.isAlive())
        co_return;
    // m_savedCount is left as it is until the next run starts: after a run that saved 3 outputs,
    // activity() reads {false, false, 3}.
    m_running = false;
    m_limitStopped = false;
    Q_EMIT runningChanged();
}

QCoro::Task<void> ExportController::runChecked(std::shared_ptr<exporting::ExportRun> run, SharedPromise<void> workEnded)
{
    const QPointer<ExportController> guard = self();
    exporting::ExportRequest request = m_inputs.buildRequest();

    // The checks without the disk; a refusal of the names waits until the folder is known.
    const std::optional<exporting::ExportRefusal> refusal = exporting::firstExportRefusal(request);
    // Example: a refusal of the names with no folder set passes here, asks for the folder, and is
    // shown only after one is chosen. Cancelling the folder question ends the run without that
    // message.
    if (refusal && !refusal->waitsForFolderQuestion()) {
        QCoro::Task<void> shown = showRefusal(*refusal);
        co_await std::move(shown);
        co_return;
    }
    // An output folder that exists.
    if (!request.outputFolder || !QFileInfo(*request.outputFolder).isDir()) {
        QCoro::Task<std::optional<QString>> choosing = m_inputs.chooseOutputFolder();
        const std::optional<QString> folder = co_await std::move(choosing);
        // The question may have been open for long: the screen can have gone or a stop been asked
        // meanwhile, and either ends the run like a cancelled question.
        if (!alive(guard) || run->stopRequested() || !folder)
            co_return;
        request = request.withOutputFolder(*folder);
    }
    if (refusal) {
        QCoro::Task<void> shown = showRefusal(*refusal);
        co_await std::move(shown);
        co_return;
    }
    // Room in the output folder and in the temporary folder.
    QCoro::Task<std::optional<exporting::ExportRefusal>> checking = exporting::checkExportFreeSpace(
        *request.outputFolder, m_inputs.services.temporaryFolder(), m_inputs.services.freeBytes);
    const std::optional<exporting::ExportRefusal> noRoom = co_await std::move(checking);
    if (noRoom) {
        if (alive(guard)) {
            QCoro::Task<void> shown = showRefusal(*noRoom);
            co_await std::move(shown);
        }
        co_return;
    }
    // Last check before the dialog opens, for a stop asked while the free space was being
    // measured.
    if (!alive(guard) || run->stopRequested())
        co_return;
    QCoro::Task<void> running = runUnderDialog(std::move(request), std::move(run), std::move(workEnded));
    co_await std::move(running);
}

QCoro::Task<void> ExportController::runUnderDialog(exporting::ExportRequest request,
                                                   std::shared_ptr<exporting::ExportRun> run,
                                                   SharedPromise<void> workEnded)
{
    const QPointer<ExportController> guard = self();
    // Must come before the runner is built: the hooks copy the recipe out of the request, which is
    // moved away on the next line.
    exporting::ExportRunHooks hooks = runHooks(request);
    const exporting::ExportRunner runner(std::move(request), std::move(run), m_inputs.runEnvironment(),
                                         std::move(hooks));
    const std::shared_ptr<exporting::ExportProgressNotifier> snapshots = runner.snapshots();
    m_stopNotice = runner.stopNoticeHandler();
    ExportProgressDialogInputs dialogInputs;
    dialogInputs.snapshots = snapshots;
    dialogInputs.onStop = runner.stopButtonHandler();
    // Captures the launcher and not the controller, so opening the folder does not depend on the
    // controller's lifetime.
    dialogInputs.openFolder = [launcher = m_inputs.services.launcher](QString folderPath) {
        return exporting::openOutputFolder(std::move(folderPath), launcher);
    };
    const ExportProgressDialogHandle dialog = m_inputs.services.dialogs->showExportProgress(std::move(dialogInputs));
    m_dialog = dialog;

    std::exception_ptr unhandled;
    try {
        QCoro::Task<void> running = runner.run();
        co_await std::move(running);
    } catch (...) {
        // Held back so the clean-up below runs first; it is rethrown at the end and reaches run(),
        // which shows it.
        unhandled = std::current_exception();
    }

    // On every path once the dialog is open: the run's work has ended, the user closes the dialog.
    if (guard)
        m_stopNotice = nullptr;
    // Settled before the wait for the user. A window close waits for this promise first and closes
    // the dialog only afterwards, so settling it after the dialog closed would leave each waiting
    // for the other.
    workEnded.resolve();
    if (alive(guard)) {
        SharedPromise<void> closed = dialog.closed;
        co_await closed;
    }
    if (guard)
        m_dialog.reset();
    // Comes after the dialog has closed, as the dialog was given these snapshots; when the screen
    // has gone there is no wait and it follows at once.
    snapshots->dispose();
    if (unhandled)
        std::rethrow_exception(unhandled);
}

exporting::ExportRunHooks ExportController::runHooks(const exporting::ExportRequest& request)
{
    // The hooks hold this guard instead of a bare pointer, so a call that arrives after the
    // controller or screen has gone changes nothing.
    const QPointer<ExportController> guard = self();
    exporting::ExportRunHooks hooks;
    hooks.isAlive = [guard] { return alive(guard); };
    hooks.limitStopShown = [guard] { return alive(guard) && guard->m_limitStopped; };
    hooks.showLimitStop = [guard] {
        if (!alive(guard))
            return;
        guard->m_limitStopped = true;
        Q_EMIT guard->limitStopped();
    };
    hooks.onSaved = [guard] {
        if (!alive(guard))
            return;
        ++guard->m_savedCount;
        Q_EMIT guard->savedCountChanged();
    };
    hooks.onFontNotice = [guard](const engine::FontNoticeUpdate& notice) {
        if (alive(guard))
            guard->m_inputs.applyFontNotice(notice);
    };
    hooks.rememberSettings = [guard, settings = request.recipe] { return rememberWhileAlive(guard, settings); };
    return hooks;
}

// Takes the guard and settings by value so that they live in the coroutine's own frame; a
// coroutine lambda would reach its captures through the hook object, which may be gone after a
// suspension.
QCoro::Task<void> ExportController::rememberWhileAlive(QPointer<ExportController> guard, data::WatermarkSettings settings)
{
    if (!alive(guard))
        co_return;
    QCoro::Task<void> remembering = guard->m_inputs.rememberSettings(std::move(settings));
    co_await std::move(remembering);
}

QCoro::Task<void> ExportController::showRefusal(exporting::ExportRefusal refusal)
{
    QCoro::Task<void> shown = m_inputs.showMessage(shell::translateForState(refusal.message));
    co_await std::move(shown);
}

void ExportController::requestStop()
{
    if (m_run)
        m_run->requestStop();
}

SharedPromise<void> ExportController::stopForClose()
{
    // Only sets the run's flag; runChecked looks at it after the folder question and after the
    // free space check.
    requestStop();
    if (m_stopNotice)
        m_stopNotice();
    // Once the work has ended but the dialog is still open, this promise is already settled, so
    // the caller goes on at once.
    if (m_workEnded)
        return *m_workEnded;
    SharedPromise<void> none;
    none.resolve();
    return none;
}

void ExportController::closeProgressDialog()
{
    // m_dialog is not reset here: runUnderDialog does that when its wait for the dialog ends.
    if (m_dialog && m_dialog->close)
        m_dialog->close();
}

} // namespace dorvalink::workspace

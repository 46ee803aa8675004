// One export run as the screen sees it: the request taken at the click, its refusals as message dialogs, the
// folder question, the progress dialog over the export runner, and what the run changes on the screen.

#include "workspace/workspace_screen_state.h"

#include "export/export_refusal.h"
#include "export/export_runner.h"
#include "localization/korean_translation.h"

#include <QFileInfo>

namespace dorvalink::workspace {

namespace {

using shell::translateForState;

// Stores the run's recipe as the last-used settings while the screen is there.
QCoro::Task<void> rememberWhileMounted(QPointer<WorkspaceScreenState> state, data::WatermarkSettings settings)
{
    if (!state || !state->isMounted())
        co_return;
    QCoro::Task<void> remembering = state->rememberLastExportSettings(std::move(settings));
    co_await std::move(remembering);
}

} // namespace

exporting::ExportRequest WorkspaceScreenState::buildExportRequest() const
{
    exporting::ExportRequest request;
    request.texts = taskWatermarks();
    request.sourcePdfs = sourcePdfPaths;
    for (auto it = sourcePdfPasswords.cbegin(); it != sourcePdfPasswords.cend(); ++it)
        request.sourcePasswords.insert(it.key(), it.value());
    request.recipe = m_document.recipe();
    request.openPassword = m_document.openPassword();
    request.outputFolder = outputDirectory;
    return request;
}

exporting::ExportRunEnvironment WorkspaceScreenState::exportRunEnvironment() const
{
    exporting::ExportRunEnvironment environment;
    environment.engine = stampEngine;
    environment.stamper = m_services.stampOutput;
    environment.freeBytes = m_services.freeBytes;
    environment.temporaryFolder = m_services.temporaryFolder();
    environment.clock = m_services.clock;
    environment.now = m_services.now;
    environment.tick = m_services.exportTick;
    environment.fontSources = fontFallbackSources();
    return environment;
}

exporting::ExportRunHooks WorkspaceScreenState::exportRunHooks(const exporting::ExportRequest& request)
{
    const QPointer<WorkspaceScreenState> state = self();
    exporting::ExportRunHooks hooks;
    hooks.isAlive = [state] { return mounted(state); };
    hooks.limitStopShown = [state] { return mounted(state) && state->exportLimitStopped; };
    hooks.showLimitStop = [state] {
        if (mounted(state))
            state->rebuild(WorkspaceConcern::exporting | WorkspaceConcern::preview,
                           [&] { state->exportLimitStopped = true; });
    };
    hooks.onSaved = [state] {
        if (mounted(state))
            state->rebuild(WorkspaceConcern::exporting, [&] { ++state->exportSavedCount; });
    };
    hooks.onFontNotice = [state](const engine::FontNoticeUpdate& notice) {
        if (mounted(state))
            state->applyFontNotice(notice);
    };
    hooks.rememberSettings = [state, settings = request.recipe] { return rememberWhileMounted(state, settings); };
    return hooks;
}

QCoro::Task<void> WorkspaceScreenState::showExportRefusal(exporting::ExportRefusal refusal)
{
    QCoro::Task<void> shown = showMessageDialog(translateForState(refusal.message));
    co_await std::move(shown);
}

QCoro::Task<void> WorkspaceScreenState::runExport(std::shared_ptr<exporting::ExportRun> run,
                                                  SharedPromise<void> completer)
{
    const QPointer<WorkspaceScreenState> state = self();
    exporting::ExportRequest request = buildExportRequest();

    // The checks without the disk; a refusal of the names waits until the folder is known.
    const std::optional<exporting::ExportRefusal> refusal = exporting::firstExportRefusal(request);
    if (refusal && !refusal->waitsForFolderQuestion()) {
        QCoro::Task<void> shown = showExportRefusal(*refusal);
        co_await std::move(shown);
        co_return;
    }
    // An output folder that exists.
    if (!request.outputFolder || !QFileInfo(*request.outputFolder).isDir()) {
        outputDirectory.reset();
        QCoro::Task<void> choosing = chooseOutputFolder();
        co_await std::move(choosing);
        if (!mounted(state) || run->stopRequested() || !outputDirectory)
            co_return;
        request = request.withOutputFolder(*outputDirectory);
    }
    if (refusal) {
        QCoro::Task<void> shown = showExportRefusal(*refusal);
        co_await std::move(shown);
        co_return;
    }
    // Room in the output folder and in the temporary folder.
    QCoro::Task<std::optional<exporting::ExportRefusal>> checking =
        exporting::checkExportFreeSpace(*request.outputFolder, m_services.temporaryFolder(), m_services.freeBytes);
    const std::optional<exporting::ExportRefusal> noRoom = co_await std::move(checking);
    if (noRoom) {
        if (mounted(state)) {
            QCoro::Task<void> shown = showExportRefusal(*noRoom);
            co_await std::move(shown);
        }
        co_return;
    }
    if (!mounted(state) || run->stopRequested())
        co_return;

    // The run under its progress dialog.
    exporting::ExportRunHooks hooks = exportRunHooks(request);
    const exporting::ExportRunner runner(std::move(request), run, exportRunEnvironment(), std::move(hooks));
    const std::shared_ptr<exporting::ExportProgressNotifier> snapshots = runner.snapshots();
    exportStopCallback = runner.stopNoticeHandler();
    ExportProgressDialogInputs dialogInputs;
    dialogInputs.snapshots = snapshots;
    dialogInputs.onStop = runner.stopButtonHandler();
    dialogInputs.openFolder = [launcher = m_services.launcher](QString folderPath) {
        return exporting::openOutputFolder(std::move(folderPath), launcher);
    };
    const ExportProgressDialogHandle dialog = m_services.dialogs->showExportProgress(std::move(dialogInputs));
    m_exportDialog = dialog;

    std::exception_ptr unhandled;
    try {
        QCoro::Task<void> running = runner.run();
        co_await std::move(running);
    } catch (...) {
        unhandled = std::current_exception();
    }

    // On every path once the dialog is open: the run's work has ended, the user closes the dialog.
    if (state)
        exportStopCallback = nullptr;
    completer.resolve();
    if (mounted(state)) {
        SharedPromise<void> closed = dialog.closed;
        co_await closed;
    }
    if (state)
        m_exportDialog.reset();
    snapshots->dispose();
    if (unhandled)
        std::rethrow_exception(unhandled);
}

} // namespace dorvalink::workspace

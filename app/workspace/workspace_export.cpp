// The export button's action around the run, and what a run that saved PDFs remembers.

#include "workspace/workspace_screen_state.h"

#include "engine/run/stamp_pdf.h"

namespace dorvalink::workspace {

QCoro::Task<QByteArray> stampOutputWithEngine(OutputStampJob job)
{
    engine::StampPdfOptions options;
    options.recorder = job.recorder;
    options.preparedFonts = job.preparedFonts;
    options.rasterProgress = job.request.rasterProgress;
    options.engineCancel = job.engineCancel;
    options.keptSource = job.keptSource;
    // The stamp run shares the input cache and the recorder for as long as it uses them.
    QCoro::Task<QByteArray> stamping =
        engine::stampPdf(job.engine, job.inputCache, job.request.sourcePath, job.settings, job.isStopRequested,
                         job.sourcePassword, job.request.watermarkText, std::move(options));
    co_return co_await std::move(stamping);
}

QCoro::Task<void> WorkspaceScreenState::startExport()
{
    const QPointer<WorkspaceScreenState> state = self();
    if (isApplyingUndoRedo || isSavingRecipes)
        co_return;
    if (!commitPendingEdits())
        co_return;
    if (m_inputs.localMode || isExporting || isFolderPickerOpen || isQuitting || isClosing || sourcePdfPaths.isEmpty()
        || taskWatermarks().isEmpty())
        co_return;

    rebuild(WorkspaceConcern::exporting | WorkspaceConcern::history | WorkspaceConcern::screen, [this] {
        isExporting = true;
        exportLimitStopped = false;
        exportSavedCount = 0;
    });
    const auto run = std::make_shared<exporting::ExportRun>();
    SharedPromise<void> completer;
    exportRun = run;
    exportCompleter = completer;

    std::exception_ptr failure;
    try {
        QCoro::Task<void> running = runExport(run, completer);
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && mounted(state) && !isClosing) {
        QCoro::Task<void> shown = showMessageDialog(describeError(failure));
        co_await std::move(shown);
    }

    completer.resolve();
    if (!state)
        co_return;
    exportRun.reset();
    exportCompleter.reset();
    exportStopCallback = nullptr;
    if (!m_mounted)
        co_return;
    rebuild(WorkspaceConcern::exporting | WorkspaceConcern::history | WorkspaceConcern::screen, [this] {
        isExporting = false;
        exportLimitStopped = false;
    });
    refreshPreviewIfIdle();
}

QCoro::Task<void> WorkspaceScreenState::rememberLastExportSettings()
{
    const QPointer<WorkspaceScreenState> state = self();
    // Nothing can be stored while the workspace is read-only; the run says nothing about it.
    if (isWorkspaceReadOnly)
        co_return;
    const data::WatermarkSettings settings = buildWatermarkSettings();
    QCoro::Task<bool> persist = persistRecipes([settings](const data::SavedPresets& stored) {
        data::SavedPresets updated = stored;
        updated.lastUsed = settings;
        return updated;
    });
    const bool saved = co_await std::move(persist);
    if (saved && mounted(state))
        rebuild(WorkspaceConcern::recipe, [&] { lastUsedSettings = settings; });
}

} // namespace dorvalink::workspace

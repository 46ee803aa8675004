// The export button's action around the run, and what a run that saved PDFs remembers.

#include "workspace/workspace_screen_state.h"

#include "workspace/control/preview_scheduler.h"

namespace dorvalink::workspace {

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
    m_previewScheduler->refresh();
}

QCoro::Task<void> WorkspaceScreenState::rememberLastExportSettings(data::WatermarkSettings settings)
{
    const QPointer<WorkspaceScreenState> state = self();
    // Nothing can be stored while the workspace is read-only; the run says nothing about it.
    if (isWorkspaceReadOnly)
        co_return;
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

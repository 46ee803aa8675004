// The export button's action around the run, and what a run that saved PDFs remembers.

#include "workspace/workspace_screen_state.h"

#include "workspace/control/preview_scheduler.h"

namespace dorvalink::workspace {

QCoro::Task<void> WorkspaceScreenState::startExport()
{
    if (m_history->isApplyingUndoRedo() || isSavingRecipes)
        co_return;
    if (!commitPendingEdits())
        co_return;
    if (m_inputs.localMode || m_exportController->isRunning() || isFolderPickerOpen || m_closeFlow->isQuitting()
        || m_closeFlow->isClosing() || sourcePdfPaths.isEmpty() || taskWatermarks().isEmpty())
        co_return;
    QCoro::Task<void> running = m_exportController->run();
    co_await std::move(running);
}

void WorkspaceScreenState::forwardExportNotifications()
{
    ExportController* const controller = m_exportController.get();
    connect(controller, &ExportController::runningChanged, this, [this] {
        rebuild(WorkspaceConcern::exporting | WorkspaceConcern::history | WorkspaceConcern::screen);
        if (!m_exportController->isRunning())
            m_previewScheduler->refresh();
    });
    connect(controller, &ExportController::savedCountChanged, this, [this] { rebuild(WorkspaceConcern::exporting); });
    connect(controller, &ExportController::limitStopped, this,
            [this] { rebuild(WorkspaceConcern::exporting | WorkspaceConcern::preview); });
    connect(controller, &ExportController::storageEstimateChanged, this, [this] { rebuild(WorkspaceConcern::exporting); });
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

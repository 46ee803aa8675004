// The export button's action around the run, and the panels' concerns of the run's notifications.

#include "workspace/workspace_screen_state.h"

#include "workspace/control/close_flow_controller.h"
#include "workspace/control/export_controller.h"
#include "workspace/control/output_folder_controller.h"
#include "workspace/control/preview_scheduler.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/services/workspace_screen_inputs.h"

namespace dorvalink::workspace {

// Lets an export start only when nothing else holds the screen, and turns the run's signals into
// redraws. startExport passes its gates in order: undo, redo or a settings save in progress, then
// the commit of pending edits, then the conditions that are read after that commit.
// forwardExportNotifications is called from the constructor once the controller exists, and names
// the concerns each signal makes stale.
QCoro::Task<void> WorkspaceScreenState::startExport()
{
    if (m_history->isApplyingUndoRedo() || m_recipeController->isSaving())
        co_return;
    // A commit that returns false ends the click with no run. It comes before the last gate so
    // that the sources and watermark texts tested there are the committed ones.
    if (!commitPendingEdits())
        co_return;
    if (m_inputs->localMode || m_exportController->isRunning() || m_outputFolder->isPickerOpen() || m_closeFlow->isQuitting()
        || m_closeFlow->isClosing() || m_document->sources().isEmpty() || taskWatermarks().isEmpty())
        co_return;
    QCoro::Task<void> running = m_exportController->run();
    co_await std::move(running);
}

void WorkspaceScreenState::forwardExportNotifications()
{
    ExportController* const controller = m_exportController.get();
    connect(controller, &ExportController::runningChanged, this, [this] {
        rebuild(WorkspaceConcern::exporting | WorkspaceConcern::history | WorkspaceConcern::screen);
        // The signal reports both directions, so the state is read again here: previews are
        // refreshed only when the run is over.
        if (!m_exportController->isRunning())
            m_previewScheduler->refresh();
    });
    connect(controller, &ExportController::savedCountChanged, this, [this] { rebuild(WorkspaceConcern::exporting); });
    connect(controller, &ExportController::limitStopped, this,
            [this] { rebuild(WorkspaceConcern::exporting | WorkspaceConcern::preview); });
    connect(controller, &ExportController::storageEstimateChanged, this, [this] { rebuild(WorkspaceConcern::exporting); });
}

} // namespace dorvalink::workspace

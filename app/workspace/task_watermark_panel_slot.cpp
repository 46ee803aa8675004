// The task watermark panel's region: the panel over the document and the task controller, and the library
// overlay's state for its gear button.

#include "workspace/panel_slots.h"

#include "workspace/control/library_overlay_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/task/task_watermark_panel.h"
#include "workspace/workspace_screen_state.h"

namespace dorvalink::workspace {

TaskWatermarkPanel* buildTaskWatermarkPanel(WorkspaceScreenState& state, QWidget* parent)
{
    TaskPanelActions actions;
    actions.toggleLibraryOverlay = [&state] { state.libraryOverlay().toggle(); };
    actions.startDetached = [&state](QCoro::Task<void> task) { state.startDetached(std::move(task)); };
    auto* panel = new TaskWatermarkPanel(state.document(), state.task(), std::move(actions), parent);
    panel->showLibraryOpen(state.libraryOverlay().isOpen());
    QObject::connect(&state, &WorkspaceScreenState::changed, panel, [&state, panel](WorkspaceConcerns concerns) {
        if (concerns.testFlag(WorkspaceConcern::screen))
            panel->showLibraryOpen(state.libraryOverlay().isOpen());
    });
    return panel;
}

} // namespace dorvalink::workspace

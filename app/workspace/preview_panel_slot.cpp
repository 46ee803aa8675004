// The preview panel's region, with the bottom bar as its last row.

#include "workspace/panel_slots.h"

#include "workspace/concern_follower.h"
#include "workspace/control/preview_view_controller.h"
#include "workspace/preview/preview_panel.h"
#include "workspace/workspace_screen_state.h"

namespace dorvalink::workspace {

// The pointers and callbacks refer straight to `state` without a guard, so it has to outlive the
// panel that keeps these inputs.
PreviewPanelInputs previewPanelInputs(WorkspaceScreenState& state)
{
    PreviewPanelInputs inputs;
    inputs.document = &state.document();
    inputs.view = &state.previewView();
    inputs.previews = &state.previewScheduler();
    inputs.sources = &state.sourcePdfs();
    inputs.statusLine = [&state] { return state.exportStatusLine(); };
    inputs.handleKey = [&state](const QKeyEvent& event) { return state.handlePreviewGridKey(event); };
    inputs.openPageViewer = [&state](const QString& path) { state.openPageViewer(path); };
    inputs.showNeighbour = [&state](int direction) { state.showNeighbourInPageViewer(direction); };
    inputs.closePageViewer = [&state] { state.closePageViewer(); };
    inputs.pageViewerCallbacks = [&state](const QString& path) { return state.pageViewerCallbacks(path); };
    // The bottom bar is built only when the panel calls this, with the parent the panel chooses.
    inputs.makeBottomBar = [&state](QWidget* parent) { return buildBottomBar(state, parent); };
    // Follows all concerns, not a selection, because the panel shows the document, the previews,
    // the view and the export status together.
    inputs.followChanges = followConcerns(state, allWorkspaceConcerns());
    return inputs;
}

QWidget* buildPreviewPanel(WorkspaceScreenState& state, QWidget* topBarSlot, QWidget* parent)
{
    // The inputs are made fresh for each panel, and the new widget goes to the caller with
    // `parent` as its Qt parent.
    return new PreviewPanel(previewPanelInputs(state), topBarSlot, parent);
}

} // namespace dorvalink::workspace

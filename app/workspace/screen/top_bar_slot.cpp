// The top bar's controls.

#include "workspace/screen/panel_slots.h"

#include "workspace/screen/workspace_top_bar.h"

namespace dorvalink::workspace {

QWidget* buildWorkspaceTopBar(WorkspaceScreenState& state, QWidget* parent)
{
    return new WorkspaceTopBar(state, parent);
}

} // namespace dorvalink::workspace

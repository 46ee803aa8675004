// The bottom bar's region: the bar itself.

#include "workspace/screen/panel_slots.h"

#include "workspace/bottom_bar/workspace_bottom_bar.h"

namespace dorvalink::workspace {

QWidget* buildBottomBar(WorkspaceScreenState& state, QWidget* parent)
{
    return new WorkspaceBottomBar(state, parent);
}

} // namespace dorvalink::workspace

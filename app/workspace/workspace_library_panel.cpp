// The library panel's pending edits and the contact editor (filled in by the library panel).

#include "workspace/workspace_screen_state.h"

namespace dorvalink::workspace {

bool WorkspaceScreenState::flushLibraryPanelEdits()
{
    return true;
}

void WorkspaceScreenState::refreshContactEditor() {}

} // namespace dorvalink::workspace

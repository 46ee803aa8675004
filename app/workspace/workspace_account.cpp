// The account actions of the screen (filled in by the account dialog).

#include "workspace/workspace_screen_state.h"

namespace dorvalink::workspace {

void WorkspaceScreenState::schedulePasswordResetDialog() {}

} // namespace dorvalink::workspace

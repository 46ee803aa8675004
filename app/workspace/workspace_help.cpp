// The help videos of the settings menu (filled in by the in-app guide).

#include "workspace/workspace_screen_state.h"

namespace dorvalink::workspace {

QCoro::Task<void> WorkspaceScreenState::openHelpVideos()
{
    co_return;
}

} // namespace dorvalink::workspace

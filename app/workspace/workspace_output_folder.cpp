// The output folder choice (filled in by the bottom bar).

#include "workspace/workspace_screen_state.h"

namespace dorvalink::workspace {

QCoro::Task<void> WorkspaceScreenState::chooseOutputFolder()
{
    co_return;
}

} // namespace dorvalink::workspace

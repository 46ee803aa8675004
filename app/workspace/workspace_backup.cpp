// The backup menu (filled in by the backup feature).

#include "workspace/workspace_screen_state.h"

namespace dorvalink::workspace {

QCoro::Task<void> WorkspaceScreenState::runBackupMenu()
{
    co_return;
}

} // namespace dorvalink::workspace

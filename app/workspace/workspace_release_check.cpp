// The installed version and the release check (filled in by the release check).

#include "workspace/workspace_screen_state.h"

namespace dorvalink::workspace {

QCoro::Task<void> WorkspaceScreenState::loadVersionCode()
{
    co_return;
}

QCoro::Task<void> WorkspaceScreenState::createReleaseCheckService()
{
    co_return;
}

void WorkspaceScreenState::armReleaseCheckTimers() {}

QCoro::Task<void> WorkspaceScreenState::runAutomaticReleaseCheck(bool /*force*/)
{
    co_return;
}

void WorkspaceScreenState::disposeReleaseCheckService() {}

QCoro::Task<void> WorkspaceScreenState::openAppInformationDialog()
{
    co_return;
}

bool WorkspaceScreenState::hasAvailableRelease() const
{
    return false;
}

} // namespace dorvalink::workspace

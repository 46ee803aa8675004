#pragma once

// A view's `ChangeFollower` over the screen state's changes of some concerns.

#include "workspace/models/change_follower.h"
#include "workspace/workspace_concern.h"

namespace dorvalink::workspace {

class WorkspaceScreenState;

ChangeFollower followConcerns(WorkspaceScreenState& state, WorkspaceConcerns concerns);

} // namespace dorvalink::workspace

/*
 * Adapts the screen state's change signal to a view's resync, filtered by concern.
 */
#include "workspace/concern_follower.h"

#include "workspace/workspace_screen_state.h"

namespace dorvalink::workspace {

ChangeFollower followConcerns(WorkspaceScreenState& state, WorkspaceConcerns concerns)
{
    return [&state, concerns](QObject* receiver, std::function<void()> resync) {
        // The receiver is the connection's context, so destroying it ends the connection and the
        // resync cannot outlive the view.
        QObject::connect(&state, &WorkspaceScreenState::changed, receiver,
                         [concerns, resync = std::move(resync)](WorkspaceConcerns changed) {
                             if (changed & concerns)
                                 resync();
                         });
    };
}

} // namespace dorvalink::workspace

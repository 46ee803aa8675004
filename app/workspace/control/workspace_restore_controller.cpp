/*
 * Swaps in a new promise at each begin and takes the store that later saves use.
 */
#include "workspace/control/workspace_restore_controller.h"

#include "platform/preferences_store.h"

namespace dorvalink::workspace {

WorkspaceRestoreController::WorkspaceRestoreController()
{
    // Settled at once, or a wait before any restore would never end.
    m_ended.resolve();
}

SharedPromise<void> WorkspaceRestoreController::begin()
{
    m_ended = SharedPromise<void>();
    return m_ended;
}

void WorkspaceRestoreController::takeStore(std::shared_ptr<platform::PreferencesStore> store)
{
    m_store = std::move(store);
    m_libraryRestored = true;
}

} // namespace dorvalink::workspace

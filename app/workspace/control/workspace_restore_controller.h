#pragma once

// What the start-up restore leaves behind: the store the workspace is saved to, whether the library came
// from it, and when the restore ended. A committed import hands over its store the same way, which also
// ends a read-only start. The restore's steps run on the screen; this holds only their outcome.

#include "common/async.h"

#include <memory>

namespace dorvalink::platform {
class PreferencesStore;
}

namespace dorvalink::workspace {

class WorkspaceRestoreController {
public:
    WorkspaceRestoreController();

    // The store the edits are saved to; none before a restore or import took one, and after a failed restore.
    std::shared_ptr<platform::PreferencesStore> store() const { return m_store; }
    // The library and the task are the stored ones (a restore or an import has taken them).
    bool isLibraryRestored() const { return m_libraryRestored; }
    // Settles when the latest start-up restore has ended, whether it succeeded or not; settled before any.
    SharedPromise<void> ended() const { return m_ended; }

    // A restore begins: ended() waits until the promise returned here is settled by the restore's runner.
    SharedPromise<void> begin();
    // The workspace is now the one stored in `store`.
    void takeStore(std::shared_ptr<platform::PreferencesStore> store);

private:
    std::shared_ptr<platform::PreferencesStore> m_store;
    bool m_libraryRestored = false;
    SharedPromise<void> m_ended;
};

} // namespace dorvalink::workspace

// The restore's outcome: its end is awaited through the promise of the latest restore, and a store taken
// (by a restore or an import) is the one edits are saved to.
#include "common/async.h"
#include "platform/in_memory_preferences_store.h"
#include "workspace/control/workspace_restore_controller.h"

#include <gtest/gtest.h>

using namespace dorvalink;

TEST(WorkspaceRestoreController, EndedFollowsTheLatestRestore)
{
    workspace::WorkspaceRestoreController restore;
    // Nothing to wait for before a restore begins.
    EXPECT_TRUE(restore.ended().isSettled());

    SharedPromise<void> first = restore.begin();
    const SharedPromise<void> awaitedEarly = restore.ended();
    EXPECT_FALSE(awaitedEarly.isSettled());
    first.resolve();
    EXPECT_TRUE(awaitedEarly.isSettled());
    EXPECT_TRUE(restore.ended().isSettled());

    // A failed restore ends it too; a new one is waited for afresh.
    SharedPromise<void> second = restore.begin();
    EXPECT_FALSE(restore.ended().isSettled());
    second.reject(std::make_exception_ptr(std::runtime_error("unreadable")));
    EXPECT_TRUE(restore.ended().isSettled());
}

TEST(WorkspaceRestoreController, ATakenStoreRestoresTheLibrary)
{
    workspace::WorkspaceRestoreController restore;
    EXPECT_EQ(restore.store(), nullptr);
    EXPECT_FALSE(restore.isLibraryRestored());

    const auto store = std::make_shared<platform::InMemoryPreferencesStore>();
    restore.takeStore(store);
    EXPECT_EQ(restore.store(), store);
    EXPECT_TRUE(restore.isLibraryRestored());
}

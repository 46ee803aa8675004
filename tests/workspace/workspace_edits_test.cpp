// The edit hook and its preview pause, the quick input's typing pause, library edits and their saves, and
// recipe saves that each build their list when their turn comes.
#include "workspace/control/workspace_history_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace_fixture.h"

#include "data/workspace_preference_keys.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;
using platform::PreferenceValue;

namespace {

WorkspaceFixture startedWithLibrary()
{
    WorkspaceFixture fixture;
    fixture.start();
    auto& state = *fixture.state;
    // Both contacts are placed in the task as well, so removing one from the library later leaves
    // an id for the commit to clean up.
    state.task().replaceLibraryAndTask(data::ContactLibrary({contactOf(QStringLiteral("a"), QStringLiteral("Anna")),
                                          contactOf(QStringLiteral("b"), QStringLiteral("Ben"))},
                                         {}), {QStringLiteral("a"), QStringLiteral("b")});
    // Makes the filled library the starting point of the history, so the set-up does not appear as
    // an undo entry beside the edit under test.
    state.resetHistoryBaseline();
    return fixture;
}

} // namespace

TEST(WorkspaceEdits, AChangeArmsThePreviewPauseOnlyWithSources)
{
    WorkspaceFixture fixture;
    fixture.start();
    auto& state = *fixture.state;
    const auto& previews = state.previewScheduler();
    // Compared as a difference, because starting the state may already have counted changes.
    const int before = previews.changeCount();
    state.onWorkspaceChanged();
    EXPECT_EQ(previews.changeCount(), before + 1);
    // The change is counted, but with no source there is no preview to hold back.
    EXPECT_FALSE(previews.isPaused());

    state.sourcePdfs().listChecked({QStringLiteral("/a.pdf")});
    // Listing a source is itself a change, so the pause is armed without another call.
    ManualTimer* pause = fixture.armedPreviewPause();
    ASSERT_TRUE(pause);
    pause->fire();
    EXPECT_FALSE(previews.isPaused());
}

TEST(WorkspaceEdits, TypingInTheQuickInputHoldsThePreviewUntilAPause)
{
    WorkspaceFixture fixture;
    fixture.start();
    auto& state = *fixture.state;
    const auto& previews = state.previewScheduler();

    state.task().quickInput().setText(QStringLiteral("ignored without focus"));
    // Text that arrives without focus is not typing, so it must not hold the preview.
    EXPECT_FALSE(previews.isTypingPaused());

    state.task().quickInputFocus().setHasFocus(true);
    state.task().quickInput().setText(QStringLiteral("An"));
    EXPECT_TRUE(previews.isTypingPaused());
    ManualTimer* pause = fixture.armedPreviewPause();
    ASSERT_TRUE(pause);
    // Firing by hand stands for the typist's silence, so the test needs no real waiting.
    pause->fire();
    EXPECT_FALSE(previews.isTypingPaused());

    // Leaving the field ends the pause at once.
    state.task().quickInput().setText(QStringLiteral("Ann"));
    ASSERT_TRUE(previews.isTypingPaused());
    state.task().quickInputFocus().setHasFocus(false);
    EXPECT_FALSE(previews.isTypingPaused());
    EXPECT_FALSE(previews.isPaused());
}

TEST(WorkspaceEdits, ALibraryEditDropsWhatIsGoneRecordsAndSaves)
{
    WorkspaceFixture fixture = startedWithLibrary();
    auto& state = *fixture.state;
    data::ContactLibrary withoutFirst = state.document().library();
    withoutFirst.contacts.removeFirst();
    // The task deliberately still lists both ids, so "a" now points to a contact that no longer
    // exists. The commit has to drop it.
    state.task().replaceLibraryAndTask(withoutFirst, state.document().taskContactIds());
    // A target group that is not in the library is a second stale reference for the same commit to
    // clear.
    state.task().chooseTargetGroup(QStringLiteral("no-such-group"));
    state.commitLibraryEdit();

    EXPECT_EQ(state.document().taskContactIds(), QStringList{QStringLiteral("b")});
    EXPECT_FALSE(state.task().targetGroupId());
    EXPECT_EQ(state.task().shownContactId(), QStringLiteral("b")); // the first entry left
    EXPECT_EQ(state.task().editorText().text(), QStringLiteral("Ben"));
    // Dropping the stale id, clearing the group and removing the contact count as one step, so one
    // undo covers them all.
    ASSERT_EQ(state.historyController().history().undoEntries().size(), 1);
    EXPECT_EQ(state.historyController().history().undoEntries().first().label, QStringLiteral("라이브러리 편집"));
    // The save runs asynchronously, so the store is read only after it has finished.
    runTask(state.historyController().whenLibrarySaved());
    const data::StoredLibrary stored =
        data::decodeLibraryStorageText(std::get<QString>(*fixture.store->value(data::kContactLibraryKey)));
    EXPECT_EQ(stored.library, state.document().library());
    EXPECT_EQ(stored.taskContactIds, QStringList{QStringLiteral("b")});
}

TEST(WorkspaceEdits, AFailedLibrarySaveIsShown)
{
    WorkspaceFixture fixture = startedWithLibrary();
    // Set after the fixture has started, so only the save under test is refused.
    fixture.store->faults().failWritesTo(data::kContactLibraryKey);
    fixture.state->recordAndSaveLibrary();
    runTask(fixture.state->historyController().whenLibrarySaved());
    // Waiting for the save also ends when the write fails, but the message may appear a little
    // later, so it is awaited separately.
    ASSERT_TRUE(settle([&] { return !fixture.dialogs->messages.isEmpty(); }));
    EXPECT_TRUE(fixture.dialogs->messages.first().startsWith(QStringLiteral("워터마크 저장 실패: ")));
}

TEST(WorkspaceEdits, RecipeSavesQueuedTogetherEachBuildOnTheOneBefore)
{
    WorkspaceFixture fixture;
    // Keeps the first write unfinished while the second is queued. Without this the two saves
    // might simply run one after the other.
    fixture.store->setWritesYield(true);
    fixture.start();
    auto& state = *fixture.state;
    const auto addRecipe = [](QString id) {
        // The id is captured by value because the function may be called after addRecipe has
        // returned.
        return [id](const data::SavedPresets& stored) {
            data::SavedPresets changed = stored;
            changed.presets.append({id, id, data::defaultWatermarkSettings()});
            return changed;
        };
    };
    QCoro::Task<bool> first = state.recipeController().persistRecipes(addRecipe(QStringLiteral("one")));
    // Its builder must run only when its turn comes. Run at queueing time it would see a list
    // without "one", and its write would then erase that recipe.
    QCoro::Task<bool> second = state.recipeController().persistRecipes(addRecipe(QStringLiteral("two")));
    EXPECT_TRUE(state.recipeController().isSaving());
    EXPECT_TRUE(runTask(std::move(first)));
    EXPECT_TRUE(runTask(std::move(second)));
    EXPECT_FALSE(state.recipeController().isSaving());

    const data::SavedPresets stored = data::PresetStore(fixture.store).readSavedPresets();
    ASSERT_EQ(stored.presets.size(), 2);
    EXPECT_EQ(stored.presets[0].id, QStringLiteral("one"));
    EXPECT_EQ(stored.presets[1].id, QStringLiteral("two"));
    // The list in memory must match the stored one in content and order.
    EXPECT_EQ(state.document().recipeBook().recipes(), stored.presets);
}

TEST(WorkspaceEdits, ARefusedRecipeWriteIsShownAndChangesNothing)
{
    WorkspaceFixture fixture;
    fixture.start();
    auto& state = *fixture.state;
    fixture.store->faults().failWritesTo(data::kPresetsKey);
    const bool saved = runTask(state.recipeController().persistRecipes([](const data::SavedPresets& stored) {
        data::SavedPresets changed = stored;
        changed.presets.append({QStringLiteral("r"), QStringLiteral("r"), data::defaultWatermarkSettings()});
        return changed;
    }));
    EXPECT_FALSE(saved);
    // The document takes over the new list only after a successful write, so a refusal leaves
    // memory and store in agreement.
    EXPECT_TRUE(state.document().recipeBook().recipes().isEmpty());
    // The saving state is cleared on failure as well, or the screen would look busy for good.
    EXPECT_FALSE(state.recipeController().isSaving());
    ASSERT_EQ(fixture.dialogs->messages.size(), 1);
    EXPECT_TRUE(fixture.dialogs->messages.first().startsWith(QStringLiteral("레시피 저장 실패: ")));
}

TEST(WorkspaceEdits, TheActiveRecipeIsModifiedUntilItIsUpdated)
{
    WorkspaceFixture fixture;
    fixture.start();
    auto& state = *fixture.state;
    ASSERT_TRUE(runTask(state.recipeController().persistRecipes([](const data::SavedPresets& stored) {
        data::SavedPresets changed = stored;
        changed.presets.append({QStringLiteral("r"), QStringLiteral("Recipe"), data::defaultWatermarkSettings()});
        return changed;
    })));
    state.recipeController().selectRecipeFromPicker(QStringLiteral("r"));
    // Right after the selection the screen's settings equal the recipe's, so nothing counts as
    // modified.
    EXPECT_FALSE(state.recipeController().isActiveRecipeModified());
    setUpRecipe(state, [](data::WatermarkSettings& recipe) { recipe.fontSize = 55; });
    EXPECT_TRUE(state.recipeController().isActiveRecipeModified());
    EXPECT_TRUE(runTask(state.recipeController().updateActiveRecipe()));
    // The comparison now runs against the updated recipe: 55 on the screen and 55 in the recipe.
    EXPECT_FALSE(state.recipeController().isActiveRecipeModified());
    // Reading the store again shows that the update was written and not merely accepted in memory.
    EXPECT_EQ(data::PresetStore(fixture.store).readSavedPresets().presets.first().settings.fontSize, 55);
}

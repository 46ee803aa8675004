// The edit hook and its preview pause, the quick input's typing pause, library edits and their saves, and
// recipe saves that each build their list when their turn comes.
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
    state.library = data::ContactLibrary({contactOf(QStringLiteral("a"), QStringLiteral("Anna")),
                                          contactOf(QStringLiteral("b"), QStringLiteral("Ben"))},
                                         {});
    state.taskContactIds = {QStringLiteral("a"), QStringLiteral("b")};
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
    const int before = previews.changeCount();
    state.onWorkspaceChanged();
    EXPECT_EQ(previews.changeCount(), before + 1);
    EXPECT_FALSE(previews.isPaused());

    state.sourcePdfPaths = {QStringLiteral("/a.pdf")};
    state.onWorkspaceChanged();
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

    state.quickInputController.setText(QStringLiteral("ignored without focus"));
    EXPECT_FALSE(previews.isTypingPaused());

    state.quickInputFocus.setHasFocus(true);
    state.quickInputController.setText(QStringLiteral("An"));
    EXPECT_TRUE(previews.isTypingPaused());
    ManualTimer* pause = fixture.armedPreviewPause();
    ASSERT_TRUE(pause);
    pause->fire();
    EXPECT_FALSE(previews.isTypingPaused());

    // Leaving the field ends the pause at once.
    state.quickInputController.setText(QStringLiteral("Ann"));
    ASSERT_TRUE(previews.isTypingPaused());
    state.quickInputFocus.setHasFocus(false);
    EXPECT_FALSE(previews.isTypingPaused());
    EXPECT_FALSE(previews.isPaused());
}

TEST(WorkspaceEdits, ALibraryEditDropsWhatIsGoneRecordsAndSaves)
{
    WorkspaceFixture fixture = startedWithLibrary();
    auto& state = *fixture.state;
    state.libraryTargetGroupId = QStringLiteral("no-such-group");
    state.library.contacts.removeFirst();
    state.commitLibraryEdit();

    EXPECT_EQ(state.taskContactIds, QStringList{QStringLiteral("b")});
    EXPECT_FALSE(state.libraryTargetGroupId);
    EXPECT_EQ(state.contactEditorRefreshes, 2);
    ASSERT_EQ(state.historyController().history().undoEntries().size(), 1);
    EXPECT_EQ(state.historyController().history().undoEntries().first().label, QStringLiteral("라이브러리 편집"));
    runTask(state.historyController().whenLibrarySaved());
    const data::StoredLibrary stored =
        data::decodeLibraryStorageText(std::get<QString>(*fixture.store->value(data::kContactLibraryKey)));
    EXPECT_EQ(stored.library, state.library);
    EXPECT_EQ(stored.taskContactIds, QStringList{QStringLiteral("b")});
}

TEST(WorkspaceEdits, AFailedLibrarySaveIsShown)
{
    WorkspaceFixture fixture = startedWithLibrary();
    fixture.store->faults().failWritesTo(data::kContactLibraryKey);
    fixture.state->recordAndSaveLibrary();
    runTask(fixture.state->historyController().whenLibrarySaved());
    ASSERT_TRUE(settle([&] { return !fixture.dialogs->messages.isEmpty(); }));
    EXPECT_TRUE(fixture.dialogs->messages.first().startsWith(QStringLiteral("워터마크 저장 실패: ")));
}

TEST(WorkspaceEdits, RecipeSavesQueuedTogetherEachBuildOnTheOneBefore)
{
    WorkspaceFixture fixture;
    fixture.store->setWritesYield(true);
    fixture.start();
    auto& state = *fixture.state;
    const auto addRecipe = [](QString id) {
        return [id](const data::SavedPresets& stored) {
            data::SavedPresets changed = stored;
            changed.presets.append({id, id, data::defaultWatermarkSettings()});
            return changed;
        };
    };
    QCoro::Task<bool> first = state.persistRecipes(addRecipe(QStringLiteral("one")));
    QCoro::Task<bool> second = state.persistRecipes(addRecipe(QStringLiteral("two")));
    EXPECT_TRUE(state.isSavingRecipes);
    EXPECT_TRUE(runTask(std::move(first)));
    EXPECT_TRUE(runTask(std::move(second)));
    EXPECT_FALSE(state.isSavingRecipes);

    const data::SavedPresets stored = data::PresetStore(fixture.store).readSavedPresets();
    ASSERT_EQ(stored.presets.size(), 2);
    EXPECT_EQ(stored.presets[0].id, QStringLiteral("one"));
    EXPECT_EQ(stored.presets[1].id, QStringLiteral("two"));
    EXPECT_EQ(state.savedRecipes, stored.presets);
}

TEST(WorkspaceEdits, ARefusedRecipeWriteIsShownAndChangesNothing)
{
    WorkspaceFixture fixture;
    fixture.start();
    auto& state = *fixture.state;
    fixture.store->faults().failWritesTo(data::kPresetsKey);
    const bool saved = runTask(state.persistRecipes([](const data::SavedPresets& stored) {
        data::SavedPresets changed = stored;
        changed.presets.append({QStringLiteral("r"), QStringLiteral("r"), data::defaultWatermarkSettings()});
        return changed;
    }));
    EXPECT_FALSE(saved);
    EXPECT_TRUE(state.savedRecipes.isEmpty());
    EXPECT_FALSE(state.isSavingRecipes);
    ASSERT_EQ(fixture.dialogs->messages.size(), 1);
    EXPECT_TRUE(fixture.dialogs->messages.first().startsWith(QStringLiteral("레시피 저장 실패: ")));
}

TEST(WorkspaceEdits, TheActiveRecipeIsModifiedUntilItIsUpdated)
{
    WorkspaceFixture fixture;
    fixture.start();
    auto& state = *fixture.state;
    ASSERT_TRUE(runTask(state.persistRecipes([](const data::SavedPresets& stored) {
        data::SavedPresets changed = stored;
        changed.presets.append({QStringLiteral("r"), QStringLiteral("Recipe"), data::defaultWatermarkSettings()});
        return changed;
    })));
    state.activeRecipeId = QStringLiteral("r");
    state.applySettingsToScreen(data::defaultWatermarkSettings());
    EXPECT_FALSE(state.isActiveRecipeModified());
    setUpRecipe(state, [](data::WatermarkSettings& recipe) { recipe.fontSize = 55; });
    EXPECT_TRUE(state.isActiveRecipeModified());
    EXPECT_TRUE(runTask(state.updateActiveRecipe()));
    EXPECT_FALSE(state.isActiveRecipeModified());
    EXPECT_EQ(data::PresetStore(fixture.store).readSavedPresets().presets.first().settings.fontSize, 55);
}

// The edit hook and its preview timer, the quick input's typing pause, library edits and their saves, and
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

TEST(WorkspaceEdits, AChangeArmsThePreviewTimerOnlyWithSources)
{
    WorkspaceFixture fixture;
    fixture.start();
    auto& state = *fixture.state;
    const int before = state.previewRequestCounter;
    state.onWorkspaceChanged();
    EXPECT_EQ(state.previewRequestCounter, before + 1);
    EXPECT_FALSE(state.previewDebounceTimer.isActive());

    state.sourcePdfPaths = {QStringLiteral("/a.pdf")};
    state.onWorkspaceChanged();
    EXPECT_TRUE(state.previewDebounceTimer.isActive());
    EXPECT_EQ(state.previewDebounceTimer.interval(), workspace::kPreviewDebounceMs);
    const int refreshes = state.previewRefreshes;
    QSignalSpy fired(&state.previewDebounceTimer, &QTimer::timeout);
    ASSERT_TRUE(fired.wait());
    EXPECT_EQ(state.previewRefreshes, refreshes + 1);
}

TEST(WorkspaceEdits, TypingInTheQuickInputHoldsThePreviewUntilAPause)
{
    WorkspaceFixture fixture;
    fixture.start();
    auto& state = *fixture.state;

    state.quickInputController.setText(QStringLiteral("ignored without focus"));
    EXPECT_FALSE(state.isTypingPause);

    state.quickInputFocus.setHasFocus(true);
    state.quickInputController.setText(QStringLiteral("An"));
    EXPECT_TRUE(state.isTypingPause);
    EXPECT_TRUE(state.previewDebounceTimer.isActive());
    const int refreshes = state.previewRefreshes;
    QSignalSpy fired(&state.previewDebounceTimer, &QTimer::timeout);
    ASSERT_TRUE(fired.wait());
    EXPECT_FALSE(state.isTypingPause);
    EXPECT_EQ(state.previewRefreshes, refreshes + 1);

    // Leaving the field ends the pause at once.
    state.quickInputController.setText(QStringLiteral("Ann"));
    state.quickInputFocus.setHasFocus(false);
    EXPECT_FALSE(state.isTypingPause);
    EXPECT_FALSE(state.previewDebounceTimer.isActive());
    EXPECT_EQ(state.previewRefreshes, refreshes + 2);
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
    ASSERT_EQ(state.history().undoEntries().size(), 1);
    EXPECT_EQ(state.history().undoEntries().first().label, QStringLiteral("라이브러리 편집"));
    runTask(state.pendingLibrarySave());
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
    runTask(fixture.state->pendingLibrarySave());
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

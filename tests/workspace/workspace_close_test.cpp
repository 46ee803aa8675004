// The window's close button: every way through the close flow, with a fake window and scripted answers.
#include "workspace/control/close_flow_controller.h"
#include "workspace_fixture.h"

#include "data/workspace_preference_keys.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;
using workspace::RecipeChangesChoice;

namespace {

// A started state whose active recipe no longer matches the screen's settings.
WorkspaceFixture withModifiedRecipe()
{
    WorkspaceFixture fixture;
    fixture.start();
    auto& state = *fixture.state;
    // The recipe has to be stored before it is selected below, because the selection goes by its
    // id.
    const bool saved = runTask(state.recipeController().persistRecipes([](const data::SavedPresets& stored) {
        data::SavedPresets changed = stored;
        changed.presets.append({QStringLiteral("r"), QStringLiteral("Draft"), data::defaultWatermarkSettings()});
        return changed;
    }));
    EXPECT_TRUE(saved);
    state.recipeController().selectRecipeFromPicker(QStringLiteral("r"));
    data::WatermarkSettings settings = data::defaultWatermarkSettings();
    // The stored recipe keeps the default size of 40, so 66 on the screen is what makes the active
    // recipe count as modified.
    settings.fontSize = 66;
    state.applySettingsToScreen(settings);
    return fixture;
}

// Only delivers the event. The close flow may still be running when this returns, so callers wait
// with closeFlowEnded before checking results.
void requestClose(WorkspaceFixture& fixture)
{
    fixture.window.sendEvent(QStringLiteral("close"));
}

// True means the flow has finished, not that the window is gone: a cancelled or failed close ends
// it as well.
bool closeFlowEnded(WorkspaceFixture& fixture)
{
    return settle([&] { return !fixture.state->closeFlow().isClosing(); });
}

} // namespace

TEST(WorkspaceClose, ARecipeChangeIsOfferedAndTheAnswerDecides)
{
    struct Case {
        const char* name;
        // An empty value stands for a cancelled question.
        std::optional<RecipeChangesChoice> answer;
        bool refuseRecipeWrites;
        bool saveAsNewSucceeds;
        bool quits;
        // The size found in the stored Draft afterwards: 66 only where the update was written.
        // Saving as a new recipe leaves Draft at 40, because the change goes into the copy.
        double storedFontSize;
    };
    const Case cases[] = {
        {"cancel keeps the window", std::nullopt, false, false, false, 40},
        {"discard quits without saving", RecipeChangesChoice::discard, false, false, true, 40},
        {"update saves the recipe and quits", RecipeChangesChoice::update, false, false, true, 66},
        {"a refused update keeps the window", RecipeChangesChoice::update, true, false, false, 40},
        {"a new recipe that was not saved keeps the window", RecipeChangesChoice::saveAsNew, false, false, false, 40},
        {"a saved new recipe quits", RecipeChangesChoice::saveAsNew, false, true, true, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkspaceFixture fixture = withModifiedRecipe();
        fixture.dialogs->recipeAnswers.push_back(c.answer);
        // The new recipe's name: one that is saved, or a cancelled prompt.
        fixture.dialogs->nameAnswers.push_back(c.saveAsNewSucceeds ? std::optional(QStringLiteral("Copy")) : std::nullopt);
        // Set only now, because the fixture's own saving of Draft writes the same key and would
        // fail too.
        if (c.refuseRecipeWrites)
            fixture.store->faults().failWritesTo(data::kPresetsKey);
        requestClose(fixture);
        ASSERT_TRUE(closeFlowEnded(fixture));
        // Comparing the whole list shows that the question came exactly once and named the active
        // recipe.
        EXPECT_EQ(fixture.dialogs->recipeQuestions, QStringList{QStringLiteral("Draft")});
        EXPECT_EQ(fixture.window.destroyCalls, c.quits ? 1 : 0);
        EXPECT_EQ(fixture.state->closeFlow().isQuitting(), c.quits);
        // Read back from the store through a new PresetStore, so it shows what was written and not
        // what the screen remembers. Draft was the first recipe appended, so it comes first.
        EXPECT_EQ(data::PresetStore(fixture.store).readSavedPresets().presets.first().settings.fontSize,
                  c.storedFontSize);
        if (c.refuseRecipeWrites) {
            ASSERT_EQ(fixture.dialogs->messages.size(), 1);
            EXPECT_TRUE(fixture.dialogs->messages.first().startsWith(QStringLiteral("레시피 저장 실패: ")));
        }
    }
}

TEST(WorkspaceClose, AfterACancelTheWindowCanBeClosedAgain)
{
    WorkspaceFixture fixture = withModifiedRecipe();
    // One answer for each close, used in order: the first cancels, the second discards.
    fixture.dialogs->recipeAnswers = {std::nullopt, RecipeChangesChoice::discard};
    requestClose(fixture);
    ASSERT_TRUE(closeFlowEnded(fixture));
    EXPECT_EQ(fixture.window.destroyCalls, 0);
    // This works only if the cancelled flow has cleared its closing state. Otherwise the second
    // click would be ignored as a repeat.
    requestClose(fixture);
    ASSERT_TRUE(closeFlowEnded(fixture));
    EXPECT_EQ(fixture.window.destroyCalls, 1);
}

TEST(WorkspaceClose, NothingIsAskedWithoutAChangedActiveRecipeAndTwoClicksCloseOnce)
{
    WorkspaceFixture fixture;
    fixture.start();
    requestClose(fixture);
    // Sent before the first flow is known to have ended, so it must not start a second one.
    requestClose(fixture);
    ASSERT_TRUE(closeFlowEnded(fixture));
    EXPECT_TRUE(fixture.dialogs->recipeQuestions.isEmpty());
    EXPECT_EQ(fixture.window.destroyCalls, 1);
}

// A library and an active-recipe save, queued and not yet written.
void queueLibraryAndActiveRecipeSaves(TestWorkspaceState& state)
{
    state.task().replaceLibraryAndTask(data::ContactLibrary({contactOf(QStringLiteral("a"), QStringLiteral("Anna"))}, {}), {QStringLiteral("a")});
    state.recordAndSaveLibrary();
    state.recipeController().selectRecipeFromPicker(std::nullopt);
}

TEST(WorkspaceClose, ThePendingSavesFinishBeforeTheWindowGoes)
{
    WorkspaceFixture fixture;
    // Makes writes give way instead of finishing at once, so the saves are still pending when the
    // close arrives.
    fixture.store->setWritesYield(true);
    fixture.start();
    auto& state = *fixture.state;
    queueLibraryAndActiveRecipeSaves(state);
    // A third save, queued directly. Its task is kept so that the test can finish it at the end.
    QCoro::Task<bool> recipeSave = state.recipeController().persistRecipes([](const data::SavedPresets& stored) {
        data::SavedPresets changed = stored;
        changed.presets.append({QStringLiteral("r"), QStringLiteral("R"), data::defaultWatermarkSettings()});
        return changed;
    });
    // Stays at -1 if the window is never destroyed, which no real count can equal.
    int writesBeforeDestroy = -1;
    // Samples the log at the moment of destruction. A count taken after the flow could include
    // writes that came too late.
    fixture.window.onDestroy = [&] { writesBeforeDestroy = int(fixture.store->writeLog().size()); };
    // Taken after queueing and before any of the three saves is written, so starting the fixture
    // does not affect the difference.
    const int writesBefore = int(fixture.store->writeLog().size());
    requestClose(fixture);
    ASSERT_TRUE(closeFlowEnded(fixture));
    EXPECT_EQ(fixture.window.destroyCalls, 1);
    EXPECT_EQ(writesBeforeDestroy, writesBefore + 3); // library, active recipe, recipes
    runTask(std::move(recipeSave));
}

TEST(WorkspaceClose, AFailedDestroyReArmsTheInterceptionAndSaysWhy)
{
    WorkspaceFixture fixture;
    fixture.start();
    // A listed source gives the previews something to resume, which the last check of the failed
    // attempt looks for.
    fixture.listPreviewable({QStringLiteral("/a.pdf")});
    fixture.window.destroyFails = true;
    requestClose(fixture);
    ASSERT_TRUE(closeFlowEnded(fixture));
    EXPECT_FALSE(fixture.state->closeFlow().isQuitting());
    // If the interception stayed off, the next click would close the window without passing
    // through the flow.
    EXPECT_TRUE(fixture.window.preventClose);
    ASSERT_EQ(fixture.dialogs->messages.size(), 1);
    EXPECT_EQ(fixture.dialogs->messages.first(), QStringLiteral("window manager refused"));
    // The quit step held the previews; they go on at once.
    EXPECT_EQ(fixture.previews->stampedPaths, QStringList{QStringLiteral("/a.pdf")});

    fixture.window.destroyFails = false;
    requestClose(fixture);
    ASSERT_TRUE(closeFlowEnded(fixture));
    // The refused attempt is counted too, so the successful retry makes two.
    EXPECT_EQ(fixture.window.destroyCalls, 2);
}

TEST(WorkspaceClose, WhileUnreadableRecipesNothingIsAsked)
{
    // The library entry is valid, while the recipes entry is an unfinished JSON array that cannot
    // be parsed.
    WorkspaceFixture fixture(std::make_shared<platform::InMemoryPreferencesStore>(QMap<QString, platform::PreferenceValue>{
        {data::kContactLibraryKey, data::libraryStorageText({}, {})}, {data::kPresetsKey, QStringLiteral("[")}}));
    fixture.start();
    // The screen's settings do change, so the missing question cannot be explained by unchanged
    // settings.
    setUpRecipe(*fixture.state, [](data::WatermarkSettings& recipe) { recipe.fontSize = 70; });
    requestClose(fixture);
    ASSERT_TRUE(closeFlowEnded(fixture));
    EXPECT_TRUE(fixture.dialogs->recipeQuestions.isEmpty());
    EXPECT_EQ(fixture.window.destroyCalls, 1);
}

// The screen that replaces the workspace (sign-in, sign-out, a link in local mode) waits for this.
TEST(WorkspaceClose, WritesSettleOnlyAfterTheQueuedSaves)
{
    WorkspaceFixture fixture;
    fixture.store->setWritesYield(true);
    fixture.start();
    queueLibraryAndActiveRecipeSaves(*fixture.state);
    const int writesBefore = int(fixture.store->writeLog().size());
    // Nothing is closed here. Waiting for the settled writes must be enough to get both saves into
    // the log.
    runTask(fixture.state->settlePendingWrites());
    EXPECT_EQ(int(fixture.store->writeLog().size()), writesBefore + 2); // library, active recipe
}

// The saved-recipe operations of the recipe controller over a started screen, headless: names, the read-only
// gate, saves that never lose a change, applying and clearing recipes.
#include "common/uuid.h"
#include "data/preset_store.h"
#include "data/saved_presets.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/workspace_fixture.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using dorvalink::test::runTask;
using dorvalink::test::WorkspaceFixture;

namespace {

// Starts from the default settings and changes only the font size, so a test can tell from that
// one number whose settings it is looking at. Recipes made without a size all carry 40.
data::WatermarkPreset recipe(const QString& id, const QString& name, double fontSize = 40)
{
    data::WatermarkSettings settings = data::defaultWatermarkSettings();
    settings.fontSize = fontSize;
    return {id, name, settings};
}

// A started screen whose store already holds these recipes.
std::unique_ptr<WorkspaceFixture> screenWithRecipes(const QList<data::WatermarkPreset>& recipes)
{
    // An empty list starts from the plain empty store instead of a store with recipes. The fixture
    // is started before it is returned, so callers can use its state at once.
    auto fixture = std::make_unique<WorkspaceFixture>(recipes.isEmpty() ? test::emptyWorkspaceStore()
                                                                         : test::workspaceStoreWithRecipes(recipes));
    fixture->start();
    return fixture;
}

// Reads the recipes back from the stored text and not from the recipe book, so the tests can
// compare what was written with what the screen holds in memory. A missing key gives an empty
// list, just as stored text without recipes would.
QList<data::WatermarkPreset> storedRecipes(const WorkspaceFixture& fixture)
{
    const std::optional<QString> text = fixture.store->getString(data::kPresetsKey);
    if (!text)
        return {};
    return data::savedPresetsFromJson(Json::parse(text->toStdString())).presets;
}

// Keeps the order of the list, so comparing the result checks positions as well as names.
QStringList namesOf(const QList<data::WatermarkPreset>& recipes)
{
    QStringList names;
    for (const data::WatermarkPreset& r : recipes)
        names << r.name;
    return names;
}

} // namespace

// Each case starts a new screen that holds only "Weekly", queues one answer to the name prompt and
// saves. The clashes differ from "Weekly" only in case or outer spaces, so the comparison of names
// has to ignore both.
TEST(RecipeOperations, ANewRecipeTakesAFreeNameOfAtMostFortyCodePoints)
{
    // 39 of these and an "a" make 40 code points but 79 UTF-16 units, so a limit measured with
    // QString::size() would wrongly refuse the first case. 41 of them are one code point too many.
    const QString astral = QStringLiteral("𝐀"); // one code point, two UTF-16 units
    // An empty message means that no message may appear. That tells a cancelled prompt from a
    // refused name, since the save returns false for both.
    const struct {
        const char* name;
        std::optional<QString> typed;
        bool saved;
        QString message;
    } cases[] = {
        {"40 code points with astral letters", astral.repeated(39) + QStringLiteral("a"), true, {}},
        {"41 code points", astral.repeated(41), false, QStringLiteral("레시피 이름은 40자 이하로 입력해주세요.")},
        {"a case-only clash", QStringLiteral("WEEKLY"), false, QStringLiteral("같은 이름의 레시피가 이미 있습니다.")},
        {"a clash after trimming", QStringLiteral(" weekly "), false, QStringLiteral("같은 이름의 레시피가 이미 있습니다.")},
        {"cancelled", std::nullopt, false, {}},
    };
    for (const auto& c : cases) {
        auto fixture = screenWithRecipes({recipe(QStringLiteral("w"), QStringLiteral("Weekly"))});
        auto& state = *fixture->state;
        auto& recipes = state.recipeController();
        const workspace::RecipeBook& book = state.document().recipeBook();
        // 55 differs from the 40 of the existing recipe, so the size found later shows that the
        // new recipe took the screen's settings.
        test::setUpRecipe(state, [](data::WatermarkSettings& recipe) { recipe.fontSize = 55; });
        // Fixes the id of the new recipe for this pass of the loop, so the checks on the active id
        // can name it.
        const ScopedUuidGenerator ids([] { return QStringLiteral("new-id"); });
        fixture->dialogs->nameAnswers.push_back(c.typed);

        EXPECT_EQ(runTask(recipes.saveAsNewRecipe()), c.saved) << c.name;
        // The id of the active recipe is saved on its own, apart from the recipe list. Without
        // this wait the check of its key below could read the store too early.
        runTask(state.historyController().whenActivePresetSaved());
        // A refused name ends the operation: the user gets the message and is not asked a second
        // time.
        EXPECT_EQ(fixture->dialogs->namePrompts.size(), 1) << c.name;
        EXPECT_EQ(fixture->dialogs->messages, c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.name;
        if (c.saved) {
            // Has to be an ASSERT, because last() must not be called on an empty list.
            ASSERT_EQ(storedRecipes(*fixture).size(), 2) << c.name;
            EXPECT_EQ(storedRecipes(*fixture).last().name, *c.typed);
            EXPECT_EQ(storedRecipes(*fixture).last().settings.fontSize, 55);
            EXPECT_EQ(book.recipes(), storedRecipes(*fixture));
            EXPECT_EQ(book.activeRecipeId(), QStringLiteral("new-id"));
            EXPECT_EQ(fixture->store->getString(data::kActivePresetIdKey), QStringLiteral("new-id"));
        } else {
            EXPECT_EQ(namesOf(storedRecipes(*fixture)), QStringList{QStringLiteral("Weekly")}) << c.name;
            EXPECT_EQ(book.recipes().size(), 1) << c.name;
            EXPECT_FALSE(book.activeRecipeId()) << c.name;
        }
    }
}

// A recipe's own name does not count as a clash, so "Weekly" may become "WEEKLY", while "daily" is
// refused because of the other recipe. Typing the identical name counts as no change and returns
// false without a message.
TEST(RecipeOperations, RenamingChecksOtherRecipesOnly)
{
    const struct {
        const char* name;
        std::optional<QString> typed;
        bool renamed;
        QString message;
        QStringList stored;
    } cases[] = {
        {"own case change", QStringLiteral("WEEKLY"), true, {}, {QStringLiteral("WEEKLY"), QStringLiteral("Daily")}},
        {"identical name: silent", QStringLiteral("Weekly"), false, {}, {QStringLiteral("Weekly"), QStringLiteral("Daily")}},
        {"another recipe's name", QStringLiteral("daily"), false, QStringLiteral("같은 이름의 레시피가 이미 있습니다."),
         {QStringLiteral("Weekly"), QStringLiteral("Daily")}},
        {"cancelled", std::nullopt, false, {}, {QStringLiteral("Weekly"), QStringLiteral("Daily")}},
    };
    for (const auto& c : cases) {
        auto fixture = screenWithRecipes(
            {recipe(QStringLiteral("w"), QStringLiteral("Weekly")), recipe(QStringLiteral("d"), QStringLiteral("Daily"))});
        auto& state = *fixture->state;
        auto& recipes = state.recipeController();
        const workspace::RecipeBook& book = state.document().recipeBook();
        // Starting the screen may already have written to the store or filled the history, so the
        // checks below compare with the counts taken here and not with zero.
        const int writesBefore = int(fixture->store->writeLog().size());
        const int undoBefore = int(state.historyController().history().undoEntries().size());
        fixture->dialogs->nameAnswers.push_back(c.typed);
        EXPECT_EQ(runTask(recipes.renameRecipe(book.recipes().first())), c.renamed) << c.name;
        ASSERT_EQ(fixture->dialogs->namePrompts.size(), 1);
        // The prompt is given the recipe's present name along with its title.
        EXPECT_EQ(fixture->dialogs->namePrompts.first().second, QStringLiteral("Weekly")) << c.name;
        EXPECT_EQ(fixture->dialogs->messages, c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.name;
        EXPECT_EQ(namesOf(storedRecipes(*fixture)), c.stored) << c.name;
        EXPECT_EQ(namesOf(book.recipes()), c.stored) << c.name;
        // A rename can be undone as one step; a refused, cancelled or identical name must leave no
        // entry in the history.
        EXPECT_EQ(int(state.historyController().history().undoEntries().size()), undoBefore + (c.renamed ? 1 : 0)) << c.name;
        // Equal names in the store would not reveal that the same list was written again, so the
        // write log is compared too.
        if (!c.renamed) {
            EXPECT_EQ(int(fixture->store->writeLog().size()), writesBefore) << c.name;
        }
    }
}

TEST(RecipeOperations, DeletingKeepsTheSettingsAndClearsTheActiveRecipe)
{
    for (const bool confirmed : {false, true}) {
        auto fixture = screenWithRecipes(
            {recipe(QStringLiteral("w"), QStringLiteral("Weekly"), 72), recipe(QStringLiteral("d"), QStringLiteral("Daily"))});
        auto& state = *fixture->state;
        auto& recipes = state.recipeController();
        const workspace::RecipeBook& book = state.document().recipeBook();
        // Applying "Weekly" makes it the active recipe and brings its size 72 to the screen;
        // "Daily" has 40, so the two cannot be confused later.
        recipes.applyRecipe(book.recipes().first());
        ASSERT_EQ(book.activeRecipeId(), QStringLiteral("w"));
        fixture->dialogs->confirmAnswers.push_back(confirmed);

        EXPECT_EQ(runTask(recipes.deleteRecipe(book.recipes().first())), confirmed);
        runTask(state.historyController().whenActivePresetSaved());
        ASSERT_EQ(fixture->dialogs->confirmations.size(), 1);
        EXPECT_EQ(fixture->dialogs->confirmations.first().first, QStringLiteral("레시피 삭제"));
        EXPECT_EQ(fixture->dialogs->confirmations.first().second,
                  QStringLiteral("Weekly 레시피를 삭제할까요? 현재 화면의 설정값은 유지됩니다."));
        // Holds for both answers: deleting removes the saved recipe but leaves the settings on the
        // screen as they are.
        EXPECT_EQ(state.document().recipe().fontSize, 72);
        if (confirmed) {
            EXPECT_EQ(namesOf(storedRecipes(*fixture)), QStringList{QStringLiteral("Daily")});
            EXPECT_FALSE(book.activeRecipeId());
            // The optional itself must be empty: the key is gone from the store, and an empty
            // string left under it would fail here.
            EXPECT_FALSE(fixture->store->getString(data::kActivePresetIdKey));
        } else {
            EXPECT_EQ(storedRecipes(*fixture).size(), 2);
            EXPECT_EQ(book.activeRecipeId(), QStringLiteral("w"));
        }
    }
}

// Both operations rewrite the same stored list. If the delete worked from a list read before the
// rename was written, "Weekly" would come back; the one right result is "Monthly" alone.
TEST(RecipeOperations, ADeleteMadeWhileARenameIsWrittenKeepsTheRename)
{
    auto fixture = screenWithRecipes(
        {recipe(QStringLiteral("w"), QStringLiteral("Weekly")), recipe(QStringLiteral("d"), QStringLiteral("Daily"))});
    auto& state = *fixture->state;
    auto& recipes = state.recipeController();
    const workspace::RecipeBook& book = state.document().recipeBook();
    // Makes a write give up control before it ends. Otherwise the rename could run to its end
    // inside its own call and the two operations would never overlap.
    fixture->store->setWritesYield(true);
    fixture->dialogs->nameAnswers.push_back(QStringLiteral("Monthly"));
    fixture->dialogs->confirmAnswers.push_back(true);

    // A QCoro task starts running when it is called, not when it is awaited, so the rename is
    // already under way when the delete begins on the next line. The two take their answers from
    // separate queues.
    QCoro::Task<bool> rename = recipes.renameRecipe(book.recipes()[0]);
    QCoro::Task<bool> remove = recipes.deleteRecipe(book.recipes()[1]);
    EXPECT_TRUE(runTask(std::move(rename)));
    EXPECT_TRUE(runTask(std::move(remove)));
    runTask(state.historyController().whenActivePresetSaved());
    EXPECT_EQ(namesOf(storedRecipes(*fixture)), QStringList{QStringLiteral("Monthly")});
    EXPECT_EQ(namesOf(book.recipes()), QStringList{QStringLiteral("Monthly")});
}

TEST(RecipeOperations, NothingIsWrittenOverUnreadableRecipesOrAfterAFailedWrite)
{
    // Stored recipes that cannot be read stay byte for byte; every save says so.
    const QString damaged = QStringLiteral("{\"version\":1,\"presets\":[{\"id\":\"\"}]}");
    // The damaged text must be in the store before the fixture starts, because the start is what
    // reads it and marks the recipes unreadable.
    auto store = test::emptyWorkspaceStore();
    runTask(store->setString(data::kPresetsKey, damaged));
    WorkspaceFixture unreadable(store);
    unreadable.start();
    ASSERT_FALSE(unreadable.state->recipeController().isStoreReadable());
    unreadable.dialogs->nameAnswers.push_back(QStringLiteral("New"));
    EXPECT_FALSE(runTask(unreadable.state->recipeController().saveAsNewRecipe()));
    EXPECT_EQ(unreadable.store->getString(data::kPresetsKey), damaged);
    ASSERT_FALSE(unreadable.dialogs->messages.isEmpty());
    EXPECT_EQ(unreadable.dialogs->messages.last(), QStringLiteral("기존 레시피 저장 데이터가 손상되어 새 값으로 덮어쓰지 않았습니다."));

    // A refused write keeps the list as it was.
    auto fixture = screenWithRecipes({recipe(QStringLiteral("w"), QStringLiteral("Weekly"))});
    // Set only after the start, so the recipes load normally and just the later write is refused.
    // The list in memory may change only once the write has succeeded.
    fixture->store->faults().failWritesTo(data::kPresetsKey);
    fixture->dialogs->nameAnswers.push_back(QStringLiteral("Renamed"));
    EXPECT_FALSE(runTask(fixture->state->recipeController().renameRecipe(
        fixture->state->document().recipeBook().recipes().first())));
    EXPECT_EQ(namesOf(fixture->state->document().recipeBook().recipes()), QStringList{QStringLiteral("Weekly")});
    ASSERT_EQ(fixture->dialogs->messages.size(), 1);
    // Only the beginning is compared; the reason that follows it is left open.
    EXPECT_TRUE(fixture->dialogs->messages.first().startsWith(QStringLiteral("레시피 저장 실패: ")));
}

TEST(RecipeOperations, AReadOnlyWorkspaceRefusesBeforeAsking)
{
    // The stored library cannot be read, so the restore leaves the workspace read-only.
    const data::WatermarkPreset weekly = recipe(QStringLiteral("w"), QStringLiteral("Weekly"));
    auto store = test::workspaceStoreWithRecipes({weekly});
    runTask(store->setString(data::kContactLibraryKey, QStringLiteral("[1, 2]")));
    auto fixture = std::make_unique<WorkspaceFixture>(store);
    fixture->start();
    auto& state = *fixture->state;
    auto& recipes = state.recipeController();
    const workspace::RecipeBook& book = state.document().recipeBook();
    ASSERT_TRUE(state.document().isReadOnly());
    // The restore may already have shown messages about the unreadable library, so only those
    // added after this point count.
    const qsizetype shownAtStart = fixture->dialogs->messages.size();
    // Answers are queued although none should be used. If an operation got past the gate, it would
    // find its answer, carry on and fail the checks below.
    fixture->dialogs->nameAnswers.push_back(QStringLiteral("New"));
    fixture->dialogs->confirmAnswers.push_back(true);
    EXPECT_FALSE(runTask(recipes.saveAsNewRecipe()));
    EXPECT_FALSE(runTask(recipes.renameRecipe(weekly)));
    EXPECT_FALSE(runTask(recipes.deleteRecipe(weekly)));
    recipes.applyRecipe(weekly);
    // applyRecipe returns no task to wait for, so its message may come later. The four expected
    // are one each from save, rename, delete and apply.
    test::settle([&] { return fixture->dialogs->messages.size() == shownAtStart + 4; });
    EXPECT_TRUE(fixture->dialogs->namePrompts.isEmpty());
    EXPECT_TRUE(fixture->dialogs->confirmations.isEmpty());
    EXPECT_FALSE(book.activeRecipeId());
    EXPECT_EQ(storedRecipes(*fixture).size(), 1);
}

TEST(RecipeOperations, ApplyingARecipeEmptiesThePasswordAndNamesAMissingFont)
{
    auto fixture = screenWithRecipes({});
    auto& state = *fixture->state;
    auto& recipes = state.recipeController();
    const workspace::RecipeBook& book = state.document().recipeBook();
    // Its font file does not exist, which leads to the fallback notice; the second recipe names a
    // font file that is expected to be found.
    data::WatermarkPreset gone = recipe(QStringLiteral("g"), QStringLiteral("Gone font"), 66);
    gone.settings.fontFamily = QStringLiteral("Vanished Sans");
    gone.settings.fontPath = QStringLiteral("/nowhere/Vanished Sans.ttf");
    data::WatermarkPreset installed = recipe(QStringLiteral("i"), QStringLiteral("Installed"), 20);
    installed.settings.fontFamily = QStringLiteral("DejaVuSans");
    installed.settings.fontPath = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // The function receives the stored presets and returns what to store in their place. Going
    // through the controller also brings the recipes into the open screen's book, where the picker
    // looks them up.
    ASSERT_TRUE(runTask(recipes.persistRecipes([&](data::SavedPresets stored) {
        stored.presets = {gone, installed};
        return stored;
    })));
    state.recipeController().openPasswordField().setText(QStringLiteral("secret"));
    const int counter = state.previewScheduler().changeCount();

    recipes.selectRecipeFromPicker(QStringLiteral("g"));
    EXPECT_EQ(book.activeRecipeId(), QStringLiteral("g"));
    EXPECT_EQ(state.document().recipe().fontSize, 66);
    // The screen drops the missing path and falls back to the default font, while the notice still
    // gives the family name from the recipe.
    EXPECT_FALSE(state.document().recipe().fontPath);
    EXPECT_EQ(state.fonts().fallbackNotice(),
              QStringLiteral("이 기기에서 Vanished Sans 글꼴을 찾지 못해 시스템 기본 글꼴을 사용합니다."));
    EXPECT_TRUE(state.recipeController().openPasswordField().text().isEmpty());
    // Only asks that the preview was told of a change; how many changes one recipe causes is left
    // open.
    EXPECT_GT(state.previewScheduler().changeCount(), counter);

    // An installed font file joins the font list once.
    recipes.selectRecipeFromPicker(QStringLiteral("i"));
    // The second choice of the same recipe is deliberate: it would add the font file to the list
    // again if the list were not checked for the path first.
    recipes.selectRecipeFromPicker(QStringLiteral("i"));
    EXPECT_EQ(state.document().recipe().fontPath, installed.settings.fontPath);
    EXPECT_FALSE(state.fonts().fallbackNotice());
    EXPECT_EQ(std::count_if(state.fonts().choices().cbegin(), state.fonts().choices().cend(),
                            [&](const engine::SystemFontEntry& f) { return f.path == *installed.settings.fontPath; }),
              1);

    // An unknown id does nothing; "no recipe" keeps the settings.
    recipes.selectRecipeFromPicker(QStringLiteral("missing"));
    EXPECT_EQ(book.activeRecipeId(), QStringLiteral("i"));
    // This is the picker's value for "no recipe". It clears the active id, but the size stays at
    // the 20 that "Installed" brought.
    recipes.selectRecipeFromPicker(QStringLiteral("__none__"));
    EXPECT_FALSE(book.activeRecipeId());
    EXPECT_EQ(state.document().recipe().fontSize, 20);
}

TEST(RecipeOperations, UpdatingStoresTheScreensSettingsIntoTheActiveRecipeInPlace)
{
    auto fixture = screenWithRecipes(
        {recipe(QStringLiteral("w"), QStringLiteral("Weekly")), recipe(QStringLiteral("d"), QStringLiteral("Daily"), 30)});
    auto& state = *fixture->state;
    auto& recipes = state.recipeController();
    const workspace::RecipeBook& book = state.document().recipeBook();

    // Without an active recipe nothing is written.
    const int writesBefore = int(fixture->store->writeLog().size());
    EXPECT_FALSE(runTask(recipes.updateActiveRecipe()));
    EXPECT_EQ(int(fixture->store->writeLog().size()), writesBefore);

    recipes.applyRecipe(book.recipes().first());
    state.recipeController().updateRecipeSetting([](data::WatermarkSettings& recipe) { recipe.fontSize = 80; });
    // Without a real difference between the screen and the stored recipe, the update below would
    // prove nothing.
    ASSERT_TRUE(recipes.isActiveRecipeModified());
    // Taken after the recipe was applied and its size changed, so the one extra entry expected
    // below belongs to the update alone.
    const int undoBefore = int(state.historyController().history().undoEntries().size());
    EXPECT_TRUE(runTask(recipes.updateActiveRecipe()));

    const QList<data::WatermarkPreset> stored = storedRecipes(*fixture);
    EXPECT_EQ(namesOf(stored), (QStringList{QStringLiteral("Weekly"), QStringLiteral("Daily")}));
    // The id and the first place in the list are kept, so the update replaces the recipe and does
    // not add a new one. The 30 of "Daily" shows that the other recipe was left alone.
    EXPECT_EQ(stored[0].id, QStringLiteral("w"));
    EXPECT_EQ(stored[0].settings.fontSize, 80);
    EXPECT_EQ(stored[1].settings.fontSize, 30);
    EXPECT_EQ(book.recipes(), stored);
    EXPECT_FALSE(recipes.isActiveRecipeModified());
    EXPECT_EQ(int(state.historyController().history().undoEntries().size()), undoBefore + 1);
    EXPECT_TRUE(fixture->dialogs->messages.isEmpty());
    // Lets the saving of the active id, set when the recipe was applied, end before the fixture is
    // destroyed.
    runTask(state.historyController().whenActivePresetSaved());
}

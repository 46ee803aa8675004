// The workspace document's notifications, and how the screen state writes the recipe and the open password
// through it: each change says what the value became (for the recipe list, which rows), and an unchanged
// value says nothing.
#include "workspace/document/changed_row_range.h"
#include "workspace/document/workspace_document.h"
#include "workspace/workspace_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace dorvalink;
using dorvalink::test::WorkspaceFixture;
using workspace::WorkspaceDocument;
using workspace::WorkspaceScreenState;

TEST(WorkspaceDocument, SaysWhatTheRecipeAndThePasswordBecameAndNothingForTheSameValue)
{
    WorkspaceDocument document;
    QSignalSpy recipes(&document, &WorkspaceDocument::recipeChanged);
    QSignalSpy passwords(&document, &WorkspaceDocument::openPasswordChanged);

    // The same value is set again from a copy, so silence must come from comparing contents. The
    // empty password likewise matches the document's initial one.
    data::WatermarkSettings recipe = document.recipe();
    document.setRecipe(recipe);
    document.setOpenPassword(QString());
    EXPECT_EQ(recipes.size(), 0);
    EXPECT_EQ(passwords.size(), 0);

    recipe.opacity = 0.5;
    recipe.fontPath = QStringLiteral("/fonts/a.ttf");
    document.setRecipe(recipe);
    document.setOpenPassword(QStringLiteral("pw"));
    // Two fields changed in one call, yet there is one signal, and it carries the whole recipe.
    ASSERT_EQ(recipes.size(), 1);
    EXPECT_EQ(recipes[0][0].value<data::WatermarkSettings>(), recipe);
    EXPECT_EQ(document.recipe(), recipe);
    ASSERT_EQ(passwords.size(), 1);
    EXPECT_EQ(passwords[0][0].toString(), QStringLiteral("pw"));
}

TEST(WorkspaceDocument, TheStateWritesOneSettingAndKeepsThePasswordFieldAndTheDocumentTogether)
{
    WorkspaceFixture fixture;
    fixture.start();
    WorkspaceScreenState& state = *fixture.state;
    const WorkspaceDocument& document = state.document();
    QSignalSpy recipes(&document, &WorkspaceDocument::recipeChanged);

    // Built from a copy of the current recipe with one field changed, so the comparison below also
    // fails if any other setting was touched.
    data::WatermarkSettings expected = document.recipe();
    expected.rotationDegrees = 30;
    state.recipeController().updateRecipeSetting([](data::WatermarkSettings& recipe) { recipe.rotationDegrees = 30; });
    ASSERT_EQ(recipes.size(), 1);
    EXPECT_EQ(document.recipe(), expected);

    // What is typed reaches the document; switching protection off empties both.
    state.recipeController().setRequireOpenPassword(true);
    state.recipeController().openPasswordField().setText(QStringLiteral("typed"));
    EXPECT_EQ(document.openPassword(), QStringLiteral("typed"));
    // Only the protection switch is called, but both the document and the text field have to be
    // emptied. Otherwise a hidden password would remain in one of them.
    state.recipeController().setProtectPdf(false);
    EXPECT_TRUE(document.openPassword().isEmpty());
    EXPECT_TRUE(state.recipeController().openPasswordField().text().isEmpty());
}

TEST(WorkspaceDocument, TheRecipeListSaysWhichRowsDifferAndNothingForTheSameList)
{
    // Each letter becomes one recipe with that letter as both id and name, so "abc" is a list of
    // three.
    const auto recipesNamed = [](const QString& names) {
        QList<data::WatermarkPreset> recipes;
        for (const QChar name : names)
            recipes.append({QString(name), QString(name), data::defaultWatermarkSettings()});
        return recipes;
    };
    const struct {
        const char* name;
        QString before;
        QString after;
        // First and last row that differ, after setting aside the equal start and the equal end.
        // From "abcd" to "abd" the start "ab" and the end "d" match, which leaves row 2 of the
        // longer list.
        std::optional<std::pair<int, int>> rows; // none: nothing said
    } cases[] = {
        {"the same list", "abc", "abc", std::nullopt},
        {"the first list", "", "ab", std::pair(0, 1)},
        {"one appended", "ab", "abc", std::pair(2, 2)},
        {"one removed in the middle", "abcd", "abd", std::pair(2, 2)},
        {"the first removed", "abc", "bc", std::pair(0, 0)},
        {"one renamed in the middle", "abc", "aXc", std::pair(1, 1)},
        {"emptied", "ab", "", std::pair(0, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        workspace::RecipeBook book;
        // The starting list is set before the spy exists, so its own signal is not counted.
        book.setRecipes(recipesNamed(c.before));
        QSignalSpy changes(&book, &workspace::RecipeBook::recipesChanged);
        book.setRecipes(recipesNamed(c.after));
        EXPECT_EQ(book.recipes(), recipesNamed(c.after));
        if (!c.rows) {
            EXPECT_EQ(changes.size(), 0);
            // There is no signal whose arguments could be read, so the checks below do not apply.
            continue;
        }
        ASSERT_EQ(changes.size(), 1);
        EXPECT_EQ(std::pair(changes[0][0].toInt(), changes[0][1].toInt()), *c.rows);
    }
}

TEST(WorkspaceDocument, TaskRowsSayTheRangeThatDiffers)
{
    struct Case {
        const char* name;
        QStringList before;
        QStringList after;
        std::optional<std::pair<int, int>> rows;
    };
    // With a repeated entry, the single "a" of the old list matches at the start and cannot match
    // again at the end, so only row 1 differs. In the reordered case the middle "b" is unchanged
    // but lies between two differing rows, so the range still spans 0 to 2.
    const Case cases[] = {
        {"same", {"a", "b"}, {"a", "b"}, std::nullopt},
        {"appended", {"a"}, {"a", "b", "c"}, std::pair(1, 2)},
        {"a repeat appended", {"a"}, {"a", "a"}, std::pair(1, 1)},
        {"first removed", {"a", "b", "c"}, {"b", "c"}, std::pair(0, 0)},
        {"middle replaced", {"a", "b", "c"}, {"a", "x", "c"}, std::pair(1, 1)},
        {"cleared", {"a", "b"}, {}, std::pair(0, 1)},
        {"filled", {}, {"a"}, std::pair(0, 0)},
        {"reordered", {"a", "b", "c"}, {"c", "b", "a"}, std::pair(0, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The range function is checked alone first. The document's signal must then carry the
        // same pair, which separates a wrong range from a wrong notification.
        EXPECT_EQ(workspace::changedRowRange(c.before, c.after), c.rows);
        WorkspaceDocument document;
        document.setTaskContactIds(c.before);
        QSignalSpy rows(&document, &WorkspaceDocument::taskRowsChanged);
        document.setTaskContactIds(c.after);
        EXPECT_EQ(document.taskContactIds(), c.after);
        // However many rows differ, they are reported as one range in one signal.
        ASSERT_EQ(rows.size(), c.rows ? 1 : 0);
        if (c.rows)
            EXPECT_EQ(rows[0], QVariantList({c.rows->first, c.rows->second}));
    }
}

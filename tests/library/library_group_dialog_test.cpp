// The dialog of "Add to group…": one list row per group that can take the selection.
#include "shell/kit/list_row.h"
#include "support/run_task.h"
#include "support/widget_helpers.h"
#include "workspace/library/library_group_dialog.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace dorvalink;
using dorvalink::test::runTask;
using dorvalink::test::waitForShown;

TEST(LibraryGroupDialog, EveryChoiceIsAListRowThatGivesItsGroup)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    // Qt button text reads a single & as the mark of an Alt shortcut: "R&D" would show as "RD" and
    // answer to Alt+D if the name were passed through as it is.
    const QList<workspace::LibraryGroupChoice> choices = {{QStringLiteral("team"), QStringLiteral("Team")},
                                                          {QStringLiteral("rnd"), QStringLiteral("Team / R&D")}};
    auto choosing = workspace::chooseLibraryGroup(&window, choices);
    for (const workspace::LibraryGroupChoice& choice : choices) {
        SCOPED_TRACE(choice.id.toStdString());
        auto* row = waitForShown<shell::ListRow>(QStringLiteral("library-group-choice-") + choice.id);
        ASSERT_NE(row, nullptr);
        // The label must read back as the choice's own text, with no escaping of the & left in it.
        EXPECT_EQ(row->label(), choice.label);
        EXPECT_TRUE(row->shortcut().isEmpty()) << "an & in a group's name is no keyboard shortcut";
    }
    // The second row is clicked, so a dialog that always gave its first group would fail. The
    // answer is the group's id, not its label.
    QTest::mouseClick(waitForShown<shell::ListRow>(QStringLiteral("library-group-choice-rnd")), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(choosing)), std::optional<QString>(QStringLiteral("rnd")));
}

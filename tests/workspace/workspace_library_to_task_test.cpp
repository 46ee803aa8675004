// The library overlay on a started screen, driven through its widgets: a double-clicked row, a column's add
// box and the bulk add button each reach the screen's task, as one history step.
#include "workspace_fixture.h"

#include "data/library_operations.h"
#include "support/input_method_events.h"
#include "workspace/control/library_overlay_controller.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/library/library_overlay_body.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;

namespace {

struct LibraryToTask : ::testing::Test {
    WorkspaceFixture fixture;
    // Declared after fixture and so destroyed before it. The overlay body in this window refers to
    // the screen's state and must go first.
    QWidget window;

    workspace::WorkspaceScreenState& state() { return *fixture.state; }

    void SetUp() override
    {
        fixture.start();
        state().task().replaceLibraryAndTask(data::ContactLibrary(
            {contactOf("a", "Alpha"), contactOf("b", "Bravo"), contactOf("c", "Charlie")},
            {data::ContactGroup("team", "Team", true, {"a", "c"})}), state().document().taskContactIds());
        // Seeding is not an edit: each test starts with 0 steps.
        state().resetHistoryBaseline();

        window.resize(1100, 640);
        auto* layout = new QVBoxLayout(&window);
        // The window is the parent and deletes the body, so no pointer is kept.
        layout->addWidget(new workspace::LibraryOverlayBody(state().libraryOverlay(), &window));
        state().libraryOverlay().setOpen(true);
        window.show();
        window.activateWindow();
        // Key presses and focus need an active window. A failure here is fatal, so the test body
        // is skipped.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Looks a widget up by its object name and gives null when there is none of type T. The
    // default type serves where the class does not matter.
    template <typename T = QWidget>
    T* find(const QString& key) const { return window.findChild<T*>(key); }

    // The texts come in task order, so comparing the list checks the order as well.
    QStringList taskTexts()
    {
        QStringList texts;
        for (const data::WatermarkContact& contact : state().taskWatermarks())
            texts << contact.watermarkText;
        return texts;
    }

    qsizetype historySteps() const { return fixture.state->historyController().history().undoEntries().size(); }
};

} // namespace

TEST_F(LibraryToTask, ADoubleClickedGroupRowPutsItsEntriesInTheTask)
{
    QWidget* team = find(QStringLiteral("null/g:team"));
    ASSERT_NE(team, nullptr);
    const QPoint at(12, 12);
    // Sent as a lone double-click without the presses that normally precede it, so the row's
    // single-click handling stays out of the test. sendEvent delivers at once and takes no
    // ownership, which lets the event live on the stack.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, team->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QApplication::sendEvent(team, &doubleClick);

    // The group holds "a" and "c", so "Bravo" stays out. Both entries arrive as one step.
    EXPECT_EQ(taskTexts(), QStringList({"Alpha", "Charlie"}));
    EXPECT_EQ(historySteps(), 1);
    EXPECT_EQ(state().document().library().contacts.size(), 3) << "the library itself is unchanged";
}

TEST_F(LibraryToTask, AColumnsAddBoxPutsTheTextInItsGroupAndTheTask)
{
    QWidget* team = find(QStringLiteral("null/g:team"));
    ASSERT_NE(team, nullptr);
    // A single click on the group brings up its column, and the add box in it may take a moment to
    // exist, hence the wait.
    QTest::mouseClick(team, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
    ASSERT_TRUE(QTest::qWaitFor([this] { return find(QStringLiteral("library-add-input-team")) != nullptr; }));
    auto* input = find<QPlainTextEdit>(QStringLiteral("library-add-input-team"));
    input->setFocus();
    // The text arrives as an input method would commit it, and Return then submits it. The spaces
    // around "Delta" are trimmed.
    sendCommit(input, QStringLiteral("  Delta  "));
    QTest::keyClick(input, Qt::Key_Return);

    EXPECT_EQ(taskTexts(), QStringList({"Delta"}));
    const data::WatermarkContact* delta = data::findContactById(state().document().library(), state().document().taskContactIds().first());
    ASSERT_NE(delta, nullptr);
    EXPECT_EQ(delta->watermarkText, QStringLiteral("Delta"));
    EXPECT_TRUE(state().document().library().groups.find("team")->contacts.contains(delta->id));
    EXPECT_EQ(state().task().shownContactId(), delta->id);
    EXPECT_TRUE(input->toPlainText().isEmpty());
    // The new entry, its place in the group and its place in the task are undone together.
    EXPECT_EQ(historySteps(), 1);

    // A text the library holds already is reused, not copied.
    sendCommit(input, QStringLiteral("Bravo"));
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(taskTexts(), QStringList({"Delta", "Bravo"}));
    // Three seeded entries and "Delta" make 4. "Bravo" keeps its id "b" and merely joins the group
    // and the task.
    EXPECT_EQ(state().document().library().contacts.size(), 4);
    EXPECT_TRUE(state().document().library().groups.find("team")->contacts.contains(QStringLiteral("b")));
}

TEST_F(LibraryToTask, TheBulkAddButtonAppendsTheDialogsTextsToTheTask)
{
    fixture.dialogs->bulkAddAnswers = {QStringList({"Echo", "Alpha"})};
    auto* open = find<QPushButton>(QStringLiteral("library-bulk-watermark-open"));
    ASSERT_NE(open, nullptr);
    open->click();

    // The task is filled after the dialog's answer, which can be later than the click returns.
    ASSERT_TRUE(settle([&] { return taskTexts().size() == 2; }));
    EXPECT_EQ(taskTexts(), QStringList({"Echo", "Alpha"}));
    EXPECT_EQ(fixture.dialogs->bulkAddQuestions.size(), 1);
    // "Echo" is new and "Alpha" is already in the library, yet both go in as a single step, in the
    // dialog's order.
    EXPECT_EQ(historySteps(), 1);
}

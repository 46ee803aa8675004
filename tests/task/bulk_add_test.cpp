// The bulk-add dialog: what its input adds and leaves out, and the dialog on real widgets.
#include "shell/kit/app_dialog.h"
#include "shell/kit/route_stack.h"
#include "support/run_task.h"
#include "workspace/task/bulk_add_dialog.h"
#include "workspace/task/bulk_add_preview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace dorvalink;
using namespace dorvalink::workspace;
using dorvalink::test::runTask;

namespace {

// Calls `BulkAddAnalysis::of` directly, without a dialog. The input is split at line breaks, each
// piece is trimmed, blank pieces vanish uncounted, and the two counters explain why other pieces
// did not become lines.
TEST(BulkAddAnalysis, SplitsTrimsAndCountsWhatIsLeftOut)
{
    // Trimming makes the last line equal to the third, so the four lines that hold text are First,
    // First, Second, Second. Two of them repeat an earlier one, and the blank line counts as
    // nothing.
    const QString fiveLines = "First\nFirst\nSecond\n\n  Second  ";
    struct Case {
        const char* name;
        QString input;
        QSet<QString> inTask;
        QStringList lines;
        int repeated;
        int alreadyInTask;
    };
    // The counters are independent. A repeat counts for each occurrence after the first, even when
    // the text is in the task, while a text in the task counts once however often it is typed:
    // "x\nx\nx" with x in the task gives 2 repeats and 1 already there. The line break cases also
    // need "\r\n" to act as one break and a lone "\r" as another. The empty pieces they leave must
    // not raise a counter.
    const Case cases[] = {
        {"the five-line example", fiveLines, {}, {"First", "Second"}, 2, 0},
        {"the five-line example with the second text in the task", fiveLines, {"Second"}, {"First"}, 2, 1},
        {"mixed line breaks", "a\r\nb\rc\nd\r\n\re", {}, {"a", "b", "c", "d", "e"}, 0, 0},
        {"a lone CR before LF on the next line", "a\r\r\nb", {}, {"a", "b"}, 0, 0},
        {"empty input", "", {}, {}, 0, 0},
        {"white space only", " \n\t\r\n\u3000", {}, {}, 0, 0},
        {"text in the task only counts once", "x\nx\nx", {"x"}, {}, 2, 1},
    };
    for (const Case& c : cases) {
        const BulkAddAnalysis analysis = BulkAddAnalysis::of(c.input, c.inTask);
        EXPECT_EQ(analysis.lines, c.lines) << c.name;
        EXPECT_EQ(analysis.repeatedCount, c.repeated) << c.name;
        EXPECT_EQ(analysis.alreadyInTaskCount, c.alreadyInTask) << c.name;
    }
}

TEST(BulkAddAnalysis, ALineLongerThan10000CodePointsBlocksApplying)
{
    // This character takes two UTF-16 units, so 10,000 of them make a `QString` of size 20,000. A
    // limit taken from `size()` would refuse the text that must be allowed here.
    const QString astral = QString::fromUcs4(U"\U0001F600");
    EXPECT_TRUE(BulkAddAnalysis::of(QString(10'000, u'x'), {}).canApply());
    EXPECT_TRUE(BulkAddAnalysis::of(astral.repeated(10'000), {}).canApply());
    const BulkAddAnalysis overlong = BulkAddAnalysis::of("ok\n" + QString(10'001, u'x'), {});
    EXPECT_TRUE(overlong.hasOverlongLine());
    EXPECT_EQ(overlong.lines.size(), 2); // still listed
    EXPECT_FALSE(overlong.canApply());
    // Having no overlong line is not enough: with no line at all there is nothing to apply.
    EXPECT_FALSE(BulkAddAnalysis::of("", {}).canApply());
}

// The expected values fit the window height minus 260, held between 260 and 460: 620 gives 360 and
// 720 gives 460, while 500 would give 240 and is raised to 260.
TEST(BulkAddDialog, ContentHeightFollowsTheWindowWithinItsBounds)
{
    EXPECT_EQ(bulkAddContentHeight(0), 260);
    EXPECT_EQ(bulkAddContentHeight(500), 260);
    EXPECT_EQ(bulkAddContentHeight(620), 360);
    EXPECT_EQ(bulkAddContentHeight(720), 460);
    EXPECT_EQ(bulkAddContentHeight(2000), 460);
}

// The keys count from 1 while model rows count from 0, so row 1 ends in "-2".
TEST(BulkAddPreview, RowsCarryTheirAutomationKeys)
{
    BulkAddPreviewModel model;
    model.setTexts({"a", "b"});
    EXPECT_EQ(model.data(model.index(1), Qt::DisplayRole), QStringLiteral("b"));
    EXPECT_EQ(model.data(model.index(1), kAutomationKeyRole), QStringLiteral("bulk-watermark-chip-2"));
    EXPECT_EQ(model.data(model.index(1), kNumberAutomationKeyRole), QStringLiteral("bulk-watermark-number-2"));
}

// Delivers the press and its release straight to the target before returning, so a test can check
// the result on the next line. Building the events by hand also lets a test mark them as
// auto-repeat, as a held key sends them.
void sendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(target, &release);
}

// Acts as an input method that finishes its text: the event has a commit string and no preedit, so
// it also ends a composition started by `compose`.
void commitText(QWidget* target, const QString& text)
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(target, &commit);
}

// Leaves a composition open: the preedit is shown in the field but does not belong to its
// document, so `toPlainText()` does not include it.
void compose(QWidget* target, const QString& preedit)
{
    QInputMethodEvent event(preedit, {});
    QApplication::sendEvent(target, &event);
}

// Gives each test its own active main window. A test calls `open`, works on `dialog`, ends the
// dialog and then runs the task to get its result. `dialog` does not own anything and refers to
// the dialog of the latest `open`, so it must not be used once that dialog has closed.
class BulkAddDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = std::make_unique<QWidget>();
        main->resize(1100, 900);
        main->show();
        main->activateWindow();
        // Keyboard focus exists only inside the active window, so `open` could not see the input
        // focused without this wait. A failed assertion here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == main.get(); }));
    }

    // Opens the dialog and waits until its input has the keyboard focus.
    QCoro::Task<std::optional<QStringList>> open(QSet<QString> inTask = {})
    {
        // The task is kept rather than awaited, because it finishes only when the dialog closes
        // and the test has to use the dialog first.
        auto task = showBulkAddDialog(main.get(), std::move(inTask));
        // The lookup is repeated on each poll, since the dialog and its focus may arrive only
        // after events have run. `EXPECT_TRUE` is used because a function that returns a value
        // cannot use a fatal assertion, so after a timeout `dialog` may still be null.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            dialog = findDialog();
            return dialog && QApplication::focusWidget() == dialog->input();
        }));
        return task;
    }

    static BulkAddDialog* findDialog()
    {
        // `findChild` searches below each top-level widget and not the widget itself, so the
        // dialog is found only as a descendant of a window.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = top->findChild<BulkAddDialog*>(QStringLiteral("bulk-watermark-dialog")))
                return found;
        }
        return nullptr;
    }

    std::unique_ptr<QWidget> main;
    BulkAddDialog* dialog = nullptr;
};

TEST_F(BulkAddDialogTest, EnterAlwaysStartsALineAndOnlyTheButtonApplies)
{
    // With Second in the task, the Second typed below stays in the input but is missing from the
    // lines and from the number on the button.
    auto task = open({"Second"});
    ASSERT_NE(dialog, nullptr);
    QPlainTextEdit* input = dialog->input();
    EXPECT_EQ(dialog->preview()->model()->rowCount(), 0);
    EXPECT_FALSE(dialog->applyButton()->isEnabled());

    QTest::keyClicks(input, "First");
    sendKey(input, Qt::Key_Return);
    QTest::keyClicks(input, "First");
    sendKey(input, Qt::Key_Return, Qt::ShiftModifier);
    sendKey(input, Qt::Key_Return, Qt::NoModifier, true); // held: one line only
    commitText(input, QStringLiteral("두 번째"));
    sendKey(input, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClicks(input, "Second");
    // Ctrl+Enter is the field's own: no line break from the dialog, and no apply.
    sendKey(input, Qt::Key_Return, Qt::ControlModifier);

    EXPECT_EQ(input->toPlainText(), QStringLiteral("First\nFirst\n두 번째\nSecond"));
    EXPECT_EQ(dialog->analysis().lines, QStringList({"First", QStringLiteral("두 번째")}));
    EXPECT_EQ(dialog->applyButton()->text(), QStringLiteral("2개 추가"));
    EXPECT_TRUE(dialog->applyButton()->isEnabled());
    EXPECT_TRUE(shell::appDialogRouteOf(input)->isVisible());

    // A selection is replaced by the line break.
    QTextCursor cursor = input->textCursor();
    // Positions 1 to 4 cover "irs" in the first "First", so the break leaves "F" and "t". The
    // other "First" then stops being a repeat, and four lines are applied at the end.
    cursor.setPosition(1);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    input->setTextCursor(cursor);
    sendKey(input, Qt::Key_Return);
    EXPECT_EQ(input->toPlainText(), QStringLiteral("F\nt\nFirst\n두 번째\nSecond"));

    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(task)), QStringList({"F", "t", "First", QStringLiteral("두 번째")}));
}

TEST_F(BulkAddDialogTest, AnEnterThatEndsACompositionAddsNoLine)
{
    auto task = open();
    QPlainTextEdit* input = dialog->input();
    // Return arrives while the preedit is open, so it belongs to the input method. The text stays
    // empty until the commit, and the commit brings no line break with it.
    compose(input, QStringLiteral("ㅎ"));
    sendKey(input, Qt::Key_Return);
    EXPECT_EQ(input->toPlainText(), QString());
    commitText(input, QStringLiteral("한"));
    EXPECT_EQ(input->toPlainText(), QStringLiteral("한"));
    shell::closeDialog(input);
    EXPECT_EQ(runTask(std::move(task)), std::nullopt);
}

TEST_F(BulkAddDialogTest, AnOverlongLineWarnsAndBlocksApplying)
{
    auto task = open();
    QLabel* warning = dialog->findChild<QLabel*>(QStringLiteral("bulk-watermark-length-warning"));
    ASSERT_NE(warning, nullptr);
    // Exactly at the limit there is no warning. The next input is one character over it and puts a
    // valid line first, which shows that one overlong line blocks them all while both stay in the
    // preview.
    dialog->input()->setPlainText(QString(10'000, u'x'));
    EXPECT_FALSE(warning->isVisible());
    EXPECT_TRUE(dialog->applyButton()->isEnabled());
    dialog->input()->setPlainText("ok\n" + QString(10'001, u'x'));
    EXPECT_TRUE(warning->isVisible());
    EXPECT_FALSE(dialog->applyButton()->isEnabled());
    EXPECT_EQ(dialog->preview()->model()->rowCount(), 2);
    // Enter on the disabled apply button changes nothing.
    dialog->applyButton()->setFocus();
    sendKey(dialog->applyButton(), Qt::Key_Return);
    EXPECT_TRUE(shell::appDialogRouteOf(dialog)->isVisible());
    shell::closeDialog(dialog);
    // The result does not matter here, but the task still has to finish before the fixture
    // destroys the main window.
    runTask(std::move(task));
}

TEST_F(BulkAddDialogTest, ClickingOutsideOrCancelGivesNothing)
{
    auto task = open();
    dialog->input()->setPlainText("a\nb");
    shell::AppDialogRoute* route = shell::appDialogRouteOf(dialog);
    // The point is in the route's own coordinates, close to its top left corner and away from the
    // dialog's content.
    QTest::mouseClick(route, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ(runTask(std::move(task)), std::nullopt);

    // This replaces `dialog` with the second dialog; the pointer from the first one is no longer
    // used.
    auto again = open();
    EXPECT_EQ(dialog->input()->toPlainText(), QString()); // nothing of the last input is kept
    dialog->input()->setPlainText("a");
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(again)), std::nullopt);
}

TEST_F(BulkAddDialogTest, TypingKeepsThePreviewWhereItWasScrolled)
{
    auto task = open();
    QStringList lines;
    for (int i = 1; i <= 300; ++i)
        lines.append(QStringLiteral("watermark %1").arg(i));
    dialog->input()->setPlainText(lines.join(u'\n'));
    QScrollBar* bar = dialog->preview()->verticalScrollBar();
    // The scroll range appears only after layout. With a maximum of 0 the middle would be 0 as
    // well, and the later comparison would hold without showing anything.
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    // Typing at the end turns "watermark 300" into "watermark 3009", so the preview has to update
    // a row while its scroll position stays where it was.
    dialog->input()->moveCursor(QTextCursor::End);
    QTest::keyClicks(dialog->input(), "9");
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(dialog->analysis().lines.constLast(), QStringLiteral("watermark 3009"));
    shell::closeDialog(dialog);
    runTask(std::move(task));
}

} // namespace

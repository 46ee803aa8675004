// The task panel on real widgets over a screen state: rows, the quick input's keys and suggestions (typed
// and composed text), the inline editor, the band, library drops, and its fit in the screen's column.
#include "data/contact_library_storage.h"
#include "data/library_operations.h"
#include "data/workspace_preference_keys.h"
#include "shell/kit/animation_settings.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/clamped_text_label.h"
#include "shell/kit/marquee_selection_area.h"
#include "support/qt_printers.h"
#include "workspace/document/workspace_document.h"
#include "workspace/library/library_drag_mime.h"
#include "workspace/panel_slots.h"
#include "workspace/screen/workspace_layout.h"
#include "workspace/task/task_watermark_panel.h"
#include "workspace/workspace_fixture.h"

#include <QDragEnterEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;
using workspace::TaskWatermarkPanel;

namespace {

// Ten library entries, of which m1 to m3 form the stored task. Nine of them share the word Match,
// one more than the eight suggestions the quick input is expected to offer.
std::shared_ptr<platform::InMemoryPreferencesStore> storedLibrary()
{
    QList<data::WatermarkContact> contacts;
    for (int i = 1; i <= 9; ++i)
        contacts.append(contactOf(QStringLiteral("m%1").arg(i), QStringLiteral("Match %1").arg(i)));
    // x is in the library and in group g but not in the task, so dropping g has something to add
    // and the arrow test has a shown entry without a row.
    contacts.append(contactOf("x", "Other"));
    const data::ContactLibrary library(contacts, {data::ContactGroup("empty", "Empty", true),
                                                  data::ContactGroup("g", "Group", true, {"x"})});
    return std::make_shared<platform::InMemoryPreferencesStore>(QMap<QString, platform::PreferenceValue>{
        {data::kContactLibraryKey, data::libraryStorageText(library, {"m1", "m2", "m3"})},
        {data::kSamplesInitializedKey, true}});
}

// Builds a fresh screen state and panel for each test. The panel is declared after the fixture and
// so destroyed first, while the state it was built on still exists.
class TaskPanelTest : public ::testing::Test {
protected:
    TaskPanelTest() : fixture(storedLibrary())
    {
        // The order counts: replacing the task after the start overrides the stored m1 to m3, and
        // building the panel last makes its first rows come from the five-id list.
        fixture.start();
        // As an undo step or a backup may bring it back: a repeated id and one whose entry is gone.
        fixture.state->task().replaceLibraryAndTask(fixture.state->document().library(), {"m1", "m2", "m1", "gone", "m3"});
        panel.reset(workspace::buildTaskWatermarkPanel(*fixture.state));
        panel->resize(340, 640);
        panel->show();
        (void)QTest::qWaitForWindowExposed(panel.get());
    }

    workspace::WorkspaceScreenState& state() { return *fixture.state; }
    QPlainTextEdit* input() { return panel->quickInput(); }
    // Sends one key press and no release, straight to the target, and can mark it as an
    // auto-repeat. The event carries no text, so a letter sent this way would type nothing; the
    // tests type with QTest::keyClicks.
    void key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), repeat);
        QApplication::sendEvent(target, &press);
    }
    // Plays the input method's part. A preedit without a commit leaves a syllable composing, not
    // yet part of the field's text. An empty preedit with a commit string ends the composition and
    // inserts the string.
    void compose(QWidget* target, const QString& preedit, const QString& commit = {})
    {
        QInputMethodEvent event(preedit, {});
        event.setCommitString(commit);
        QApplication::sendEvent(target, &event);
    }
    // The row editor is shown (its row joins the layout on the next turn of the event loop) and has the focus.
    bool editorReady()
    {
        return settle([&] { return panel->rowEditor() && panel->rowEditor()->isVisible() && panel->rowEditor()->hasFocus(); });
    }
    // Finds the suggestions by their object-name prefix. Widgets hidden inside the panel are
    // skipped, and the sorted result is in the order of names, not the one on screen.
    QStringList candidateKeys()
    {
        QStringList keys;
        for (QWidget* widget : panel->findChildren<QWidget*>())
            if (widget->objectName().startsWith("quick-candidate-") && widget->isVisibleTo(panel.get()))
                keys.append(widget->objectName());
        keys.sort();
        return keys;
    }

    WorkspaceFixture fixture;
    std::unique_ptr<TaskWatermarkPanel> panel;
};

// The five ids m1, m2, m1, gone, m3 must give three rows: the second m1 adds none and gone has no
// library entry. The document keeps the raw list, as the suggestion test's count of five shows.
TEST_F(TaskPanelTest, RepeatedAndStaleIdsShowOneRowEach)
{
    for (const char* id : {"m1", "m2", "m3"})
        EXPECT_NE(panel->row(id), nullptr) << id;
    // row() gives back one widget even if two were made, so a duplicate is looked for by counting
    // the object name.
    EXPECT_EQ(panel->findChildren<QWidget*>(QStringLiteral("task-watermark-m1")).size(), 1);
    EXPECT_EQ(panel->row("gone"), nullptr);
}

TEST_F(TaskPanelTest, ANarrowColumnWrapsItsBoxesInsteadOfCuttingThemOff)
{
    // The width the main window's narrowest layout gives the task column.
    panel->resize(230, 640);
    QCoreApplication::processEvents();
    auto* viewport = panel->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
    ASSERT_NE(viewport, nullptr);
    for (const char* key : {"task-content", "quick-watermark-area", "task-watermark-m1"}) {
        SCOPED_TRACE(key);
        auto* widget = panel->findChild<QWidget*>(QString::fromLatin1(key));
        ASSERT_NE(widget, nullptr);
        // The point at x = width() is one past the widget's last pixel, so after mapping it may
        // equal the viewport's width. A box of 210 pixels starting at 10 just fits a viewport of
        // 220.
        EXPECT_LE(widget->mapTo(viewport, QPoint(widget->width(), 0)).x(), viewport->width());
    }
}

TEST_F(TaskPanelTest, NineMatchesGiveEightSuggestionsThatWrapAndTabFillsWithoutAdding)
{
    input()->setFocus();
    QTest::keyClicks(input(), "match");
    ASSERT_EQ(candidateKeys().size(), 8);
    EXPECT_FALSE(candidateKeys().contains("quick-candidate-m9"));

    // The selected index runs 0, 7, 0, 1 through these keys, wrapping at both ends of the eight.
    // Tab then takes index 1, which is Match 2.
    key(input(), Qt::Key_Up);
    EXPECT_EQ(state().task().quickCandidateIndex(), 7) << "Up on the first wraps to the last";
    key(input(), Qt::Key_Down);
    EXPECT_EQ(state().task().quickCandidateIndex(), 0) << "Down on the last wraps to the first";
    key(input(), Qt::Key_Down);
    key(input(), Qt::Key_Tab);
    EXPECT_EQ(input()->toPlainText(), QStringLiteral("Match 2"));
    EXPECT_EQ(state().task().quickCandidateIndex(), 0);
    // Five is the length of the raw list set up by the fixture, repeated and stale ids included,
    // not the number of rows.
    EXPECT_EQ(state().document().taskContactIds().size(), 5) << "Tab adds nothing";
}

TEST_F(TaskPanelTest, EnterAddsOnceShiftEnterBreaksTheLineAndAComposingEnterDoesNothing)
{
    input()->setFocus();
    QTest::keyClicks(input(), "first second");
    QTextCursor cursor = input()->textCursor();
    // The letters of the first word lie between positions 0 and 5, so selecting 5 to 6 covers just
    // the space. The line break must replace it, which puts the caret at 6.
    cursor.setPosition(5);
    cursor.setPosition(6, QTextCursor::KeepAnchor); // the space
    input()->setTextCursor(cursor);
    key(input(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(input()->toPlainText(), QStringLiteral("first\nsecond"));
    EXPECT_EQ(input()->textCursor().position(), 6) << "the caret follows the line break";

    key(input(), Qt::Key_Return);
    key(input(), Qt::Key_Return, Qt::NoModifier, true);
    EXPECT_EQ(state().taskWatermarks().last().watermarkText, QStringLiteral("first\nsecond"));
    EXPECT_TRUE(input()->toPlainText().isEmpty());
    const int tasks = int(state().taskWatermarks().size());

    // A Korean syllable still composing: Enter belongs to the input method, then the commit arrives.
    compose(input(), QStringLiteral("한"));
    key(input(), Qt::Key_Return);
    EXPECT_EQ(state().taskWatermarks().size(), tasks);
    compose(input(), QString(), QStringLiteral("한"));
    EXPECT_EQ(input()->toPlainText(), QStringLiteral("한"));
    // Some input methods deliver the Enter that finished the syllable as an ordinary key press
    // after the commit. That one press is swallowed and the next Enter adds the entry; otherwise
    // finishing a syllable would submit it.
    key(input(), Qt::Key_Return);
    EXPECT_EQ(state().taskWatermarks().size(), tasks) << "the Enter that ended the composition adds nothing";
    key(input(), Qt::Key_Return);
    EXPECT_EQ(state().taskWatermarks().last().watermarkText, QStringLiteral("한"));
}

TEST_F(TaskPanelTest, TheInlineEditorCancelsWithEscapeAndStaysOpenOnAnEmptyText)
{
    QTest::mouseDClick(panel->row("m2"), Qt::LeftButton);
    ASSERT_EQ(state().task().editingContactId(), QStringLiteral("m2"));
    ASSERT_TRUE(editorReady());
    panel->rowEditor()->selectAll();
    // Three spaces replace the whole text and count as empty, so the length rule turns them down
    // and the editor stays open for a correction.
    QTest::keyClicks(panel->rowEditor(), "   ");
    key(panel->rowEditor(), Qt::Key_Return);
    ASSERT_TRUE(settle([&] { return !fixture.dialogs->messages.isEmpty(); }));
    EXPECT_EQ(fixture.dialogs->messages.first(), QStringLiteral("문구는 1~10,000자로 입력해주세요."));
    EXPECT_EQ(state().task().editingContactId(), QStringLiteral("m2"));

    key(panel->rowEditor(), Qt::Key_Escape);
    EXPECT_FALSE(state().task().editingContactId().has_value());
    EXPECT_EQ(state().taskWatermarks().at(1).watermarkText, QStringLiteral("Match 2"));

    QTest::mouseDClick(panel->row("m2"), Qt::LeftButton);
    ASSERT_TRUE(editorReady());
    panel->rowEditor()->selectAll();
    // The spaces around the word are cut off on saving. A saved edit also makes the entry the
    // shown one and leaves no highlight behind.
    QTest::keyClicks(panel->rowEditor(), " Edited ");
    key(panel->rowEditor(), Qt::Key_Return);
    EXPECT_FALSE(state().task().editingContactId().has_value());
    EXPECT_EQ(state().taskWatermarks().at(1).watermarkText, QStringLiteral("Edited"));
    EXPECT_EQ(state().task().shownContactId(), QStringLiteral("m2"));
    EXPECT_FALSE(state().task().highlightedContactId().has_value());
}

TEST_F(TaskPanelTest, ABandMarksRowsShowsTheFirstAndTheNextClickEndsIt)
{
    // The band's callbacks are called directly instead of dragging with the mouse. They receive
    // the object names of the covered widgets, and the panel must turn task-watermark-m3 back into
    // the id m3.
    panel->marquee()->onSelectionChanged({"task-watermark-m3", "task-watermark-m2"});
    EXPECT_TRUE(state().task().isMultiSelect());
    EXPECT_EQ(state().task().selectedTaskIds(), QSet<QString>({"m2", "m3"}));
    // The end of the band picks what to show by the order of the task, not of the names passed in:
    // m3 came first above, yet m2 is shown.
    panel->marquee()->onMarqueeEnd();
    EXPECT_EQ(state().task().shownContactId(), QStringLiteral("m2"));
    EXPECT_TRUE(state().task().isMultiSelect()) << "the marking stays";

    QTest::mouseClick(panel->row("m1"), Qt::LeftButton);
    EXPECT_FALSE(state().task().isMultiSelect());
    EXPECT_EQ(state().task().shownContactId(), QStringLiteral("m1"));
}

TEST_F(TaskPanelTest, ARowTurnsToAndFromTheSelectedLookOverTwoHundredMilliseconds)
{
    const QColor plainBorder = shell::themeColorsOf(panel.get()).divider;
    const QColor selectedBorder = shell::amberAccent();
    // The row's border `ms` into its change, the animation stepped by hand.
    const auto borderAt = [&](const char* id, int ms) {
        QVariantAnimation* change = panel->row(id)->lookAnimation();
        // Paused, the animation no longer follows the clock, so the colour read belongs to the
        // requested time however slowly the test runs.
        change->pause();
        change->setCurrentTime(ms);
        return panel->row(id)->borderColor();
    };
    const auto near = [](const QColor& a, const QColor& b) {
        return qAbs(a.red() - b.red()) <= 1 && qAbs(a.green() - b.green()) <= 1 && qAbs(a.blue() - b.blue()) <= 1;
    };
    const QColor halfway = shell::lerpColor(plainBorder, selectedBorder, 0.5);

    // The start shows the library's first entry.
    ASSERT_EQ(state().task().shownContactId(), QStringLiteral("m1"));
    EXPECT_TRUE(near(panel->row("m1")->borderColor(), selectedBorder));

    // One click starts two changes: m2 goes from the divider colour to amber while m1 goes back.
    // Each row has its own animation, so they can be stepped one after the other.
    QTest::mouseClick(panel->row("m2"), Qt::LeftButton);
    EXPECT_EQ(panel->row("m2")->lookAnimation()->duration(), 200);
    EXPECT_TRUE(near(borderAt("m2", 0), plainBorder));
    EXPECT_TRUE(near(borderAt("m2", 100), halfway)) << borderAt("m2", 100).name().toStdString();
    EXPECT_TRUE(near(borderAt("m2", 200), selectedBorder));
    EXPECT_TRUE(near(panel->row("m3")->borderColor(), plainBorder)) << "an unchanged row does not move";
    EXPECT_TRUE(near(borderAt("m1", 100), halfway)) << "the old row turns back";
    EXPECT_TRUE(near(borderAt("m1", 200), plainBorder));

    // The switch is shared by the whole process, so it goes back on before anything is checked.
    // The border is read directly here, as a jump has no steps to visit.
    shell::setAnimationsEnabled(false);
    QTest::mouseClick(panel->row("m3"), Qt::LeftButton);
    shell::setAnimationsEnabled(true);
    EXPECT_TRUE(near(panel->row("m3")->borderColor(), selectedBorder)) << "without animations the look jumps";
}

TEST_F(TaskPanelTest, ArrowsMoveTheShownRowWithinTheTask)
{
    // The arrows stop at the ends of the task (Up on m1 stays on m1, Down on m3 stays on m3),
    // unlike the suggestions, which wrap. An entry outside the task has no neighbours there, so
    // from x either arrow leads to the first row.
    struct Case {
        const char* shown; // the shown entry before the key
        Qt::Key key;
        const char* expected;
    };
    const Case cases[] = {
        {"m1", Qt::Key_Down, "m2"}, {"m2", Qt::Key_Up, "m1"}, {"m1", Qt::Key_Up, "m1"},
        {"m3", Qt::Key_Down, "m3"}, {"x", Qt::Key_Down, "m1"}, {"x", Qt::Key_Up, "m1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + (c.key == Qt::Key_Up ? " Up" : " Down"));
        state().task().showContactInEditor(*data::findContactById(state().document().library(), c.shown));
        state().task().taskListFocus().requestFocus();
        // Focus is waited for because the key goes to whichever widget holds it; sent too early,
        // it would reach another one.
        ASSERT_TRUE(settle([&] { return state().task().taskListFocus().hasFocus(); }));
        key(QApplication::focusWidget(), c.key);
        EXPECT_EQ(state().task().shownContactId(), QString::fromLatin1(c.expected));
    }

    // Enter on the shown row opens its editor; arrows then leave the shown entry alone.
    key(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(state().task().editingContactId(), QStringLiteral("m1"));
    ASSERT_TRUE(editorReady());
    key(panel->rowEditor(), Qt::Key_Down);
    EXPECT_EQ(state().task().shownContactId(), QStringLiteral("m1"));
}

TEST_F(TaskPanelTest, TheTargetGroupChipNamesTheGroupUntilItGoes)
{
    // Looked up afresh on each call, since the chip does not exist until a group is chosen and may
    // be deleted afterwards; a kept pointer could dangle.
    const auto chip = [&] { return panel->findChild<shell::ClampedTextLabel*>(QStringLiteral("task-target-group-name")); };
    EXPECT_EQ(chip(), nullptr);
    state().task().chooseTargetGroup(QStringLiteral("g"));
    ASSERT_TRUE(settle([&] { return chip() && chip()->isVisible(); }));
    EXPECT_TRUE(chip()->text().endsWith(QStringLiteral("Group")));

    data::ContactLibrary withoutGroup = state().document().library();
    // The group is removed from a copy of the library, which is handed in with the task unchanged.
    // The state must forget the target's id by itself, or a missing group would stay the target.
    withoutGroup.groups.remove(QStringLiteral("g"));
    state().task().replaceLibraryAndTask(withoutGroup, state().document().taskContactIds());
    EXPECT_TRUE(settle([&] { return !chip() || !chip()->isVisible(); }));
    EXPECT_FALSE(state().task().targetGroupId().has_value());
}

TEST_F(TaskPanelTest, ClickingElsewhereCommitsTheRowEdit)
{
    QTest::mouseDClick(panel->row("m3"), Qt::LeftButton);
    ASSERT_TRUE(editorReady());
    panel->rowEditor()->selectAll();
    QTest::keyClicks(panel->rowEditor(), "Renamed");
    // Moving the focus to the quick input is the whole trigger; no Enter is sent. The commit may
    // run a little later, so it is waited for.
    input()->setFocus();
    ASSERT_TRUE(settle([&] { return !state().task().editingContactId().has_value(); }));
    EXPECT_EQ(data::findContactById(state().document().library(), "m3")->watermarkText, QStringLiteral("Renamed"));
    EXPECT_TRUE(input()->hasFocus()) << "a commit after a focus loss leaves the focus where it went";
}

TEST_F(TaskPanelTest, LibraryDropsAddWhatTheyNameAndAnEmptyGroupIsRefused)
{
    // Encodes the payload, sends it as a drag entering the drop target and tells whether it was
    // taken. The caller owns the mime data because the event holds a bare pointer to it and the
    // later drop needs the same object.
    const auto dragOver = [&](const data::LibraryDragPayload& payload, std::unique_ptr<QMimeData>& mime) {
        mime.reset(workspace::encodeLibraryDragPayload(payload));
        QDragEnterEvent enter(QPoint(30, 30), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel->dropTarget(), &enter);
        return enter.isAccepted();
    };
    std::unique_ptr<QMimeData> mime;
    // A group without members would add nothing, so the drag is refused on entry and no hover is
    // shown.
    EXPECT_FALSE(dragOver({{data::LibraryItemRef::group("empty")}, std::nullopt}, mime));
    EXPECT_FALSE(panel->isDropHovering());

    ASSERT_TRUE(dragOver({{data::LibraryItemRef::group("g")}, std::nullopt}, mime));
    EXPECT_TRUE(panel->isDropHovering());
    QDropEvent drop(QPointF(30, 30), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel->dropTarget(), &drop);
    EXPECT_FALSE(panel->isDropHovering());
    // The drop also tidies the list: m1, m2, m1, gone, m3 plus the member x of g becomes m1, m2,
    // m3, x, with the first place of a repeated id kept.
    EXPECT_EQ(state().document().taskContactIds(), QStringList({"m1", "m2", "m3", "x"}));
    EXPECT_NE(panel->row("x"), nullptr);
}

// Texts that do not break at a space, long Korean ones, enough rows for the scroll bar, and a group name of
// any length: what a real task may hold.
std::shared_ptr<platform::InMemoryPreferencesStore> longTextsLibrary()
{
    const QString unbroken = QStringLiteral("CONFIDENTIAL-").repeated(12);
    QList<data::WatermarkContact> contacts{contactOf("unbroken", unbroken),
                                           contactOf("korean", QStringLiteral("디자인팀 김민서 님 ").repeated(10))};
    QStringList task{"unbroken", "korean"};
    for (int i = 1; i <= 30; ++i) {
        contacts.append(contactOf(QStringLiteral("n%1").arg(i), QStringLiteral("Recipient %1").arg(i)));
        task.append(QStringLiteral("n%1").arg(i));
    }
    const data::ContactGroup group("g", QStringLiteral("Partners of the northern region sales office ").repeated(4), true);
    return std::make_shared<platform::InMemoryPreferencesStore>(QMap<QString, platform::PreferenceValue>{
        {data::kContactLibraryKey, data::libraryStorageText(data::ContactLibrary(contacts, {group}), task)},
        {data::kSamplesInitializedKey, true}});
}

// The part of `widget` that lies outside the viewport's width (empty when it fits).
QString overhang(const QWidget* widget, const QWidget* viewport)
{
    // right() is the last pixel inside the box, hence the strict comparison: a box at 0 with width
    // 200 ends at 199 and fits a viewport of 200.
    const QRect box(widget->mapTo(viewport, QPoint()), widget->size());
    if (box.left() >= 0 && box.right() < viewport->width())
        return {};
    return QStringLiteral("%1 spans %2..%3 of %4").arg(widget->objectName()).arg(box.left()).arg(box.right()).arg(viewport->width());
}

TEST(TaskPanelWidth, RowsAndBoxesStayInsideTheColumnAtEveryWindowWidth)
{
    WorkspaceFixture fixture(longTextsLibrary());
    fixture.start();
    workspace::WorkspaceScreenState& state = *fixture.state;
    // Everything that could push the column wider is open at once: the chip with its long name, 52
    // characters of input, the suggestion that input finds, and the editor of the long Korean
    // entry.
    state.task().chooseTargetGroup(QStringLiteral("g"));
    state.task().quickInput().setText(QStringLiteral("CONFIDENTIAL-").repeated(4));
    state.task().startTaskInlineEdit(*data::findContactById(state.document().library(), "korean"));

    // The screen places the panel in its column's box; the panel never gets a say in its width.
    QWidget screen;
    // The screen owns the panel. Being declared after the fixture, it is destroyed first and takes
    // the panel with it before the state goes.
    auto* panel = workspace::buildTaskWatermarkPanel(state, &screen);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    auto* scroll = panel->findChild<QScrollArea*>(QStringLiteral("workspace-settings-list"));
    ASSERT_NE(scroll, nullptr);

    for (const int windowWidth : {1180, 1440}) {
        SCOPED_TRACE(windowWidth);
        const QSize size(windowWidth, 900);
        screen.resize(size);
        panel->setGeometry(workspace::buildWorkspaceLayout(size).taskPanel);
        // Waits for the scroll bar as well as the editor: where the bar takes room from the
        // viewport, boxes measured before it appears would be held against too wide a column.
        ASSERT_TRUE(settle([&] {
            return panel->rowEditor() && panel->rowEditor()->isVisible() && scroll->verticalScrollBar()->isVisible();
        })) << "the rows should need the scroll bar";
        QCoreApplication::processEvents();
        const QWidget* viewport = scroll->viewport();
        EXPECT_LE(viewport->mapTo(panel, QPoint(viewport->width(), 0)).x(), panel->width());

        QList<const QWidget*> shown{panel->quickInput(), panel->rowEditor(),
                                    panel->findChild<QWidget*>(QStringLiteral("bulk-watermark-open")),
                                    panel->findChild<QWidget*>(QStringLiteral("task-target-group")),
                                    panel->findChild<QWidget*>(QStringLiteral("quick-candidate-unbroken"))};
        for (const data::WatermarkContact& contact : state.taskWatermarks())
            shown.append(panel->row(contact.id));
        for (const QWidget* widget : shown) {
            ASSERT_NE(widget, nullptr);
            EXPECT_TRUE(widget->isVisibleTo(panel)) << widget->objectName().toStdString();
            EXPECT_EQ(overhang(widget, viewport), QString());
        }
        // A long text wraps within the width it is given instead of widening the box.
        EXPECT_GT(panel->quickInput()->height(), 2 * panel->quickInput()->fontMetrics().lineSpacing());
    }
}

} // namespace

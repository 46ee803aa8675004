// The library panel's widgets, offscreen: keys of rows, recycling, the pointer rules of Linux, drops by
// synthetic drag events, the add box and the inline editors driven by input-method events.
#include "library_panel_fixture.h"

#include "shell/kit/marquee_selection_area.h"
#include "workspace/library/library_column_list.h"
#include "workspace/library/library_column_view.h"
#include "workspace/library/library_drag_mime.h"
#include "workspace/library/library_row_widget.h"
#include "workspace/library/library_text_metrics.h"
#include "workspace/library/watermark_library_panel.h"
#include "support/input_method_events.h"

#include <QApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace dorvalink;
using namespace dorvalink::workspace;
using namespace dorvalink::workspace::test;
using dorvalink::test::sendCommit;
using dorvalink::test::sendPreedit;
using data::LibraryItemRef;

namespace {

const auto C = LibraryItemRef::contact;
const auto G = LibraryItemRef::group;
const QString kAll = data::kAllContactsColumn;

// A key press where Qt delivers it: the focus widget.
void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Goes to the focus widget and not to a widget the test names, so a test also proves that
    // focus is where it should be.
    QWidget* target = QApplication::focusWidget();
    // ASSERT_NE needs a void function and returns from this helper alone; the calling test goes on
    // after a failure here.
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, key == Qt::Key_Return ? QStringLiteral("\r") : QString());
    QApplication::sendEvent(target, &press);
    // The press may have closed the widget that had the focus.
    if (QWidget* now = QApplication::focusWidget()) {
        // The release goes to whichever widget holds the focus now. The earlier target may already
        // be deleted, so its pointer is not used again.
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(now, &release);
    }
}

void mouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
           QPoint at = QPoint(12, 12))
{
    // Qt's buttons() describes the state after the event: a pressed button is in it, a released
    // one no longer is.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, target->mapToGlobal(at), button, held, modifiers);
    // Sent straight to the target without hit testing, so the caller picks the widget and gives
    // the point in that widget's coordinates.
    QApplication::sendEvent(target, &event);
}

// The harness is declared before the window, so the window and the panel widget inside it are
// destroyed first, while the panel state they refer to still exists.
struct PanelWidgets : ::testing::Test {
    PanelHarness h;
    QWidget window;
    // Owned by the window through Qt's parent relation; the pointer here must not be deleted.
    WatermarkLibraryPanel* panel = nullptr;

    void SetUp() override { show(); }

    void show()
    {
        // The fixed height limits how many rows fit in view, which the row count test relies on.
        window.resize(1100, 640);
        auto* layout = new QVBoxLayout(&window);
        panel = new WatermarkLibraryPanel(*h.panel, &window);
        layout->addWidget(panel);
        window.show();
        window.activateWindow();
        // Qt gives keyboard focus only inside the active window, so tests must not start before
        // activation. A failure here is fatal within SetUp, and the test body is then skipped.
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &window; }));
    }

    template <typename T = QWidget>
    T* find(const QString& key) const
    {
        // Searches the whole tree below the window by object name and gives null when there is no
        // such child or it is not a T.
        return window.findChild<T*>(key);
    }

    // Uses the column's view without a null check, so the column has to be open.
    LibraryColumnList* list(const LibraryColumn& column) const { return panel->columnView(column)->list(); }

    // Sends a drag of the payload over a point of the column's list, and optionally drops it there.
    bool dragOver(const LibraryColumn& column, QPoint at, const data::LibraryDragPayload& payload, bool drop,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The drag events keep a bare pointer to the mime data, so it has to live until the last
        // of them has been sent.
        const std::unique_ptr<QMimeData> mime(encodeLibraryDragPayload(payload));
        QWidget* viewport = list(column)->viewport();
        // Qt sends moves and the drop only to the widget that took the drag's entry.
        QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, mime.get(), Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, mime.get(), Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &move);
        // A refused entry makes the whole drag refused, whatever the move event says.
        if (!enter.isAccepted())
            return false;
        if (!drop)
            return move.isAccepted();
        QDropEvent dropped(QPointF(at), Qt::MoveAction | Qt::CopyAction, mime.get(), Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &dropped);
        // The answer depends on how far the drag went: the drop's acceptance when dropping, the
        // move's when hovering.
        return dropped.isAccepted();
    }

    QPoint rowCentre(const LibraryColumn& column, const LibraryItemRef& item) const
    {
        // Only rows in view have a widget. EXPECT_NE does not stop the function, so the null case
        // still needs its own answer. The centre is in the coordinates of the row's parent, which
        // callers use as viewport coordinates.
        LibraryRowWidget* row = list(column)->rowWidgetFor(item);
        EXPECT_NE(row, nullptr);
        return row ? row->geometry().center() : QPoint();
    }
};

} // namespace

TEST_F(PanelWidgets, RowsCarryTheirKeysAndOnlyRowsInViewAreBuilt)
{
    EXPECT_NE(find(QStringLiteral("null/g:team")), nullptr);
    EXPECT_NE(find(QStringLiteral("__all_contacts__/c:a")), nullptr);
    EXPECT_EQ(find(QStringLiteral("null/g:team"))->findChild<QWidget*>(QStringLiteral("library-column-__groups__"))
                  ->objectName(),
              QStringLiteral("library-column-__groups__"));
    EXPECT_NE(find(QStringLiteral("library-marquee-null")), nullptr);
    EXPECT_NE(find(QStringLiteral("library-marquee-__all_contacts__")), nullptr);
    EXPECT_NE(find(QStringLiteral("library-add-__all_contacts__")), nullptr);
    EXPECT_NE(find<QPlainTextEdit>(QStringLiteral("library-add-input-__all_contacts__")), nullptr);
    EXPECT_EQ(find(QStringLiteral("library-add-null")), nullptr); // the root column has no add box
    // The button exists from the start and is merely hidden while nothing is selected.
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("library-delete-forever"))->isVisible());

    // A large library: rows exist only for what is in view and are reused as the list scrolls.
    for (int i = 0; i < 3000; ++i)
        h.library.contacts.append(libraryEntry(QStringLiteral("n%1").arg(i), QStringLiteral("문구 %1").arg(i)));
    h.panel->syncWithLibrary();
    LibraryColumnList* all = list(kAll);
    // Counts the row widgets under the viewport, so spare ones kept there for reuse count too.
    const auto rowCount = [all] { return all->viewport()->findChildren<LibraryRowWidget*>().size(); };
    // The list has 3004 rows by now, so a count below 40 shows that widgets do not grow with the
    // library.
    EXPECT_LT(rowCount(), 40);
    all->verticalScrollBar()->setValue(all->verticalScrollBar()->maximum());
    // Lets work queued by the scroll run before the rows are counted again.
    QCoreApplication::processEvents();
    EXPECT_LT(rowCount(), 40);
    EXPECT_NE(find(QStringLiteral("__all_contacts__/c:n2999")), nullptr);
    // Object names follow the row a widget shows now. A reused widget that kept its old key would
    // still be found here.
    EXPECT_EQ(find(QStringLiteral("__all_contacts__/c:a")), nullptr);
}

// A Control press waits for the release because it might begin a drag of the selection; toggling
// at once would drop the pressed row from it.
TEST_F(PanelWidgets, ControlPressSelectsOnReleaseAndModifiersComeFromTheEvent)
{
    QWidget* a = find(QStringLiteral("__all_contacts__/c:a"));
    QWidget* b = find(QStringLiteral("__all_contacts__/c:b"));
    mouse(a, QEvent::MouseButtonPress, Qt::LeftButton, Qt::NoModifier);
    mouse(a, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(h.selectionKeys(), QStringList{"c:a"});
    EXPECT_EQ(h.shownContacts, QStringList{"a"});

    mouse(b, QEvent::MouseButtonPress, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(h.selectionKeys(), QStringList{"c:a"}); // the press changes nothing …
    mouse(b, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(h.selectionKeys(), (QStringList{"c:a", "c:b"})); // … the release toggles

    // The anchor is b, so the range runs from b back to a. Both are selected already, and the
    // added range leaves the same two keys.
    mouse(a, QEvent::MouseButtonPress, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(h.selectionKeys(), QStringList({"c:a", "c:b"})); // with Shift the press acts at once (range)
    mouse(a, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);

    // Control let go before the button: the release is a plain click on a selected row.
    mouse(b, QEvent::MouseButtonPress, Qt::LeftButton, Qt::ControlModifier);
    // The modifiers come from the release event. Had the press's Control been remembered, b would
    // have been toggled off.
    mouse(b, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(h.selectionKeys(), (QStringList{"c:a", "c:b"}));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("library-delete-forever"))->isVisible());

    // A double click on a selected row hands over the whole selection, a and b, not just the row
    // under the pointer.
    mouse(b, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::NoModifier);
    // Fatal on purpose: the next line indexes the list.
    ASSERT_EQ(h.addedToTask.size(), 1);
    EXPECT_EQ(h.addedToTask[0].items, (QList<LibraryItemRef>{C("a"), C("b")}));
}

TEST_F(PanelWidgets, DropsAreAcceptedAsTheRulesSayAndCopyWithControl)
{
    find(QStringLiteral("null/g:team"));
    // Both clicks are needed to open the columns in turn. Design sits in team's column at depth 1,
    // and that column exists only after team was clicked.
    h.panel->selectLibraryItem(G("team"), std::nullopt, 0, {});
    h.panel->selectLibraryItem(G("design"), QStringLiteral("team"), 1, {}); // columns: root, team, design
    // Lets the widgets of the new columns be built before rows are looked up in them.
    QCoreApplication::processEvents();

    const data::LibraryDragPayload entry{{C("b")}, QStringLiteral("design")};
    const data::LibraryDragPayload group{{G("design")}, QStringLiteral("team")};
    // Hovering a group row that takes the items frames it; the column itself is tinted otherwise.
    EXPECT_TRUE(dragOver(QStringLiteral("team"), rowCentre(QStringLiteral("team"), G("ops")), entry, false));
    EXPECT_FALSE(dragOver(std::nullopt, QPoint(60, 300), entry, false)); // no entries at the root
    // Ui is a child of design, so putting design into ui would make the groups contain each other.
    EXPECT_FALSE(dragOver(QStringLiteral("design"), rowCentre(QStringLiteral("design"), G("ui")), group, false));

    // A drag from another process (its token differs) is refused everywhere.
    QMimeData foreign;
    foreign.setData(kLibraryDragMimeType, R"({"process":"x","sourceColumn":null,"items":[{"id":"b","group":false}]})");
    // Aims at the same row that accepted entry b just above.
    QDragEnterEvent foreignEnter(rowCentre(QStringLiteral("team"), G("ops")), Qt::MoveAction, &foreign, Qt::LeftButton,
                                 Qt::NoModifier);
    QApplication::sendEvent(list(QStringLiteral("team"))->viewport(), &foreignEnter);
    EXPECT_FALSE(foreignEnter.isAccepted());

    EXPECT_TRUE(dragOver(QStringLiteral("team"), rowCentre(QStringLiteral("team"), G("ops")), entry, true,
                         Qt::ControlModifier));
    // The copied entry is appended after d, and design keeps its own b in the lines that follow.
    EXPECT_EQ(h.library.groups.find("ops")->contacts.values(), (QStringList{"d", "b"}));
    EXPECT_EQ(h.library.groups.find("design")->contacts.values(), (QStringList{"b", "c"})); // copied
    // One drop gives one report; the hovers and the refused drags before it must not have counted.
    EXPECT_EQ(h.libraryChanges, 1);
}

// Goes through the real text field: text arrives as an input-method commit, and Enter hands it to
// the panel together with the id of the column's group.
TEST_F(PanelWidgets, TheAddBoxAddsInItsColumn)
{
    h.panel->selectLibraryItem(G("team"), std::nullopt, 0, {});
    QCoreApplication::processEvents();
    auto* input = find<QPlainTextEdit>(QStringLiteral("library-add-input-team"));
    ASSERT_NE(input, nullptr);
    input->setFocus();
    sendCommit(input, QStringLiteral("  대외비  "));
    pressKey(Qt::Key_Return);
    ASSERT_EQ(h.addedTexts.size(), 1);
    EXPECT_EQ(h.addedTexts[0].first, QStringLiteral("team"));
    // The surrounding spaces are gone, so trimming happens before the text reaches the callback.
    EXPECT_EQ(h.addedTexts[0].second, QStringLiteral("대외비"));
    EXPECT_TRUE(input->toPlainText().isEmpty());
    // The harness's onAddText only records and leaves the library as it was, so this count comes
    // from the panel reporting a change after the answer true.
    EXPECT_EQ(h.libraryChanges, 1);

    // The all-watermarks column closed when a root group opened.
    EXPECT_TRUE(QTest::qWaitFor([this] { return find(QStringLiteral("library-add-input-__all_contacts__")) == nullptr; }));
}

TEST_F(PanelWidgets, RowEditorCommitsOnEnterShowsItsErrorAndWaitsForTheInputMethod)
{
    // The click selects the row; Enter on the panel then opens the editor, which is why focus on
    // the panel is checked in between.
    h.panel->selectLibraryItem(C("b"), kAll, 1, {});
    QCoreApplication::processEvents();
    ASSERT_TRUE(panel->hasFocus());
    pressKey(Qt::Key_Return);
    QPlainTextEdit* editor = nullptr;
    // The editor may be created and focused later than the key press, so the wait covers both
    // conditions and fetches the pointer anew each time.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        editor = find<QPlainTextEdit>(QStringLiteral("library-edit-b"));
        return editor && editor->hasFocus();
    }));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Bravo"));

    editor->selectAll();
    // Replaces the selected text with a single space, which counts as empty, so Enter must show
    // the error and keep the editor open.
    sendCommit(editor, QStringLiteral(" "));
    pressKey(Qt::Key_Return);
    QLabel* error = find<QLabel>(QStringLiteral("library-edit-error-b"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), QStringLiteral("문구는 1~10,000자로 입력해주세요."));
    EXPECT_TRUE(error->isVisible());
    // The text wraps in a narrow column: the row grows until every line of it shows.
    QCoreApplication::processEvents();
    QWidget* row = find(QStringLiteral("__all_contacts__/c:b"));
    // Makes sure the message needs more than one line at this width; otherwise the two height
    // checks below would pass without testing the growth.
    EXPECT_GT(error->heightForWidth(error->width()), error->fontMetrics().lineSpacing()); // it did wrap
    EXPECT_GE(error->height(), error->heightForWidth(error->width()));
    // Maps the label's lower edge into the row, so a row that stayed too short would cut the
    // message off and fail here.
    EXPECT_LE(error->mapTo(row, QPoint(0, error->height())).y(), row->height());

    editor->selectAll();
    sendCommit(editor, QStringLiteral("대외"));
    // Leaves a syllable in composition. Enter belongs to the input method as long as it shows, and
    // the first Enter after its commit is still part of finishing it.
    sendPreedit(editor, QStringLiteral("비"));
    pressKey(Qt::Key_Return); // the preedit shows: nothing
    sendCommit(editor, QStringLiteral("비"));
    pressKey(Qt::Key_Return); // passed on after the commit: nothing
    // Neither of the two Enter presses may have closed the editor.
    EXPECT_NE(find(QStringLiteral("library-edit-b")), nullptr);
    // Shift with Enter breaks the line instead of committing, which puts the "\n" into the
    // expected text.
    pressKey(Qt::Key_Return, Qt::ShiftModifier);
    sendCommit(editor, QStringLiteral("홍길동"));
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return find(QStringLiteral("library-edit-b")) == nullptr; }));
    EXPECT_EQ(data::findContactById(h.library, "b")->watermarkText, QStringLiteral("대외비\n홍길동"));
    // Focus has to return to the panel, or its arrow and Enter keys would stop working after an
    // edit.
    EXPECT_TRUE(panel->hasFocus());
}

TEST_F(PanelWidgets, AFocusLossWhileComposingCommitsTheNameOnceComposed)
{
    // Selecting the group also opens its column, whose add box later serves as the place the focus
    // moves to.
    h.panel->selectLibraryItem(G("loose"), std::nullopt, 0, {});
    QCoreApplication::processEvents();
    pressKey(Qt::Key_Return);
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        editor = find<QLineEdit>(QStringLiteral("library-group-edit-loose"));
        return editor && editor->hasFocus();
    }));
    // The whole name is selected on opening, so the first commit replaces "Loose" instead of
    // extending it.
    EXPECT_EQ(editor->selectedText(), QStringLiteral("Loose"));
    sendCommit(editor, QStringLiteral("예"));
    sendPreedit(editor, QStringLiteral("비"));
    // Losing focus normally commits the name, but here a syllable is still in composition.
    // Committing now would save the name without it.
    find<QPlainTextEdit>(QStringLiteral("library-add-input-loose"))->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(h.panel->renamingGroupId, QStringLiteral("loose")); // still composing: the name waits
    // Sent to the editor although it no longer has the focus; it completes the name, and the
    // postponed commit can then run.
    sendCommit(editor, QStringLiteral("비"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !h.panel->isRenameOpen(); }));
    EXPECT_EQ(h.library.groups.find("loose")->name, QStringLiteral("예비"));
}

TEST_F(PanelWidgets, MarqueeInAColumnSelectsItsRowsAndEscapeRestores)
{
    // Gives Escape something to restore: the marquee replaces d, and cancelling must bring it
    // back.
    h.panel->selectLibraryItem(C("d"), kAll, 1, {});
    QCoreApplication::processEvents();
    shell::MarqueeSelectionArea* area = find<shell::MarqueeSelectionArea>(QStringLiteral("library-marquee-__all_contacts__"));
    ASSERT_NE(area, nullptr);
    LibraryColumnList* all = list(kAll);
    // Two pixels in from the top right corner of the list, converted to the marquee area's
    // coordinates because the events go to that widget.
    const QPoint start = all->viewport()->mapTo(area, QPoint(all->viewport()->width() - 2, 2));
    ASSERT_TRUE(area->marqueeMayStart(start));
    // The rectangle from the top of the list to the middle of b touches rows a and b and stops
    // short of c.
    const QPoint end = all->viewport()->mapTo(area, rowCentre(kAll, C("b")));
    mouse(area, QEvent::MouseButtonPress, Qt::LeftButton, Qt::NoModifier, start);
    // Built by hand because a move has no button that caused it while the left one stays held;
    // mouse() would put the same button in both places.
    QMouseEvent move(QEvent::MouseMove, end, area->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    EXPECT_EQ(h.selectionKeys(), (QStringList{"c:a", "c:b"}));
    pressKey(Qt::Key_Escape);
    EXPECT_EQ(h.selectionKeys(), QStringList{"c:d"});
    // Escape ends the marquee with the button still down, so the release completes the gesture.
    mouse(area, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoModifier, end);
}

// The measurer may keep widths between calls, but a change of the application font has to make
// them invalid.
TEST(LibraryLineMeasurer, RemembersWidthsOnlyWhileTheFontStays)
{
    const std::function<double(const QString&)> measure = libraryLineMeasurer();
    const QString line = QStringLiteral("WWWW 영업본부");
    const double plain = measure(line);
    EXPECT_GT(plain, 0.0);
    EXPECT_EQ(measure(line), plain);
    EXPECT_LT(measure(QStringLiteral("W")), plain);

    const QFont original = QApplication::font();
    QFont bold = original;
    bold.setBold(true);
    QApplication::setFont(bold);
    const double widened = measure(line); // a remembered width would be stale here
    // The application font is shared by the other tests in the process, so it is put back before
    // the results are checked.
    QApplication::setFont(original);
    EXPECT_GT(widened, plain);
    // Back under the first font the width must match again, so the bold value must not have stayed
    // behind.
    EXPECT_EQ(measure(line), plain);
}

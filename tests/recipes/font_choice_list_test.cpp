// The font menu: what the button shows, picking, type-ahead, Escape, and a press on the button that
// closes the menu instead of reopening it.
#include "support/widget_helpers.h"
#include "workspace/recipes/font_choice_list.h"

#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>

using namespace dorvalink;
using namespace dorvalink::workspace;

namespace {

// Puts the list under test in a shown window and collects each reported value in `picked`. The
// callback holds `this`, so a harness must stay where it was built.
struct ListHarness {
    ListHarness()
    {
        window = std::make_unique<QWidget>();
        window->resize(296, 500);
        auto* layout = new QVBoxLayout(window.get());
        // The window owns the list through Qt's parent relation; the raw pointer only gives the
        // tests access.
        list = new FontChoiceList([this](const QString& value) { picked << value; }, window.get());
        layout->addWidget(list);
        layout->addStretch(1);
        window->show();
    }

    QStringList picked;
    // Declared after `picked`, so it is destroyed first and a report made while the list closes
    // still finds the string list alive.
    std::unique_ptr<QWidget> window;
    FontChoiceList* list = nullptr;
};

// Builds count + 2 entries: the system font at row 0, the fonts from row 1, the file chooser last.
// Font i therefore sits at row i + 1.
QList<FontChoiceEntry> manyFonts(int count)
{
    QList<FontChoiceEntry> entries{{QStringLiteral("__system__"), QStringLiteral("시스템 기본 글꼴")}};
    for (int i = 0; i < count; ++i) {
        // Integer division spreads the names evenly over a to z in order. With count 2600 each
        // letter gets 100 names: i = 1200 gives 1200 * 26 / 2600 = 12, so "mfont-1200".
        const QString name = QString(QChar(u'a' + i * 26 / count)) + QStringLiteral("font-%1").arg(i, 4, 10, QLatin1Char('0'));
        entries.append({QStringLiteral("/fonts/") + name + QStringLiteral(".ttf"), name});
    }
    entries.append({QStringLiteral("__file__"), QStringLiteral("다른 글꼴 파일 직접 선택…")});
    return entries;
}

// Finds a row by its value rather than its label; -1 when no entry has it.
int rowOf(const FontChoiceList& list, const QString& value)
{
    const QList<FontChoiceEntry>& entries = list.model().entries();
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].value == value)
            return i;
    }
    return -1;
}

// The key code is 0, so only the event's text can drive the type-ahead. That also lets a test send
// a Korean syllable. The event is handled before this returns.
void sendText(QWidget* target, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

} // namespace

TEST(FontChoiceList, TheButtonShowsTheChosenEntryOrTheSystemFontName)
{
    ListHarness h;
    const QList<FontChoiceEntry> entries = manyFonts(10);
    // The third argument is the name to fall back on when the chosen value matches no entry, as
    // the next call shows.
    h.list->setEntries(entries, entries[3].value, QStringLiteral("System default font"));
    EXPECT_EQ(h.list->button()->text(), entries[3].label);
    EXPECT_EQ(h.list->button()->objectName(), QStringLiteral("font-jump-open"));
    // A chosen file the list does not hold (the scan is still running, say).
    h.list->setEntries(entries, QStringLiteral("/elsewhere/Gone.ttf"), QStringLiteral("System default font"));
    EXPECT_EQ(h.list->button()->text(), QStringLiteral("System default font"));

    // Rows carry their automation keys; the chosen one is drawn in the primary colour.
    const QModelIndex row = h.list->model().index(3);
    EXPECT_EQ(row.data(FontChoiceModel::AutomationKeyRole).toString(), QStringLiteral("font-choice-") + entries[3].value);
    h.list->setEntries(entries, entries[3].value, QStringLiteral("System default font"));
    EXPECT_TRUE(row.data(Qt::ForegroundRole).isValid());
    // A row that is not chosen gives no colour of its own, which leaves the view's default in
    // place.
    EXPECT_FALSE(h.list->model().index(2).data(Qt::ForegroundRole).isValid());
}

// The same value is picked twice in a row on purpose: the second pick must be reported like the
// first and must also close the menu.
TEST(FontChoiceList, PickingARowReportsItsValueAndCloses)
{
    ListHarness h;
    const QList<FontChoiceEntry> entries = manyFonts(40);
    h.list->setEntries(entries, QStringLiteral("__system__"), QString());
    for (const QString& value : {entries[5].value, entries[5].value, QStringLiteral("__file__")}) {
        QTest::mouseClick(h.list->button(), Qt::LeftButton);
        ASSERT_TRUE(h.list->isMenuOpen());
        // The popup's height is fixed, while its width follows the list widget it belongs to.
        EXPECT_EQ(h.list->listView()->window()->height(), FontChoiceList::kMenuHeight);
        EXPECT_EQ(h.list->listView()->window()->width(), h.list->width());
        const int row = rowOf(*h.list, value);
        // visualRect answers in viewport coordinates, so the row has to be scrolled into view
        // before a click at its centre can hit it. The file chooser's row is the last of 42.
        h.list->listView()->scrollTo(h.list->model().index(row));
        QTest::mouseClick(h.list->listView()->viewport(), Qt::LeftButton, {},
                          h.list->listView()->visualRect(h.list->model().index(row)).center());
        EXPECT_FALSE(h.list->isMenuOpen());
    }
    EXPECT_EQ(h.picked, QStringList({entries[5].value, entries[5].value, QStringLiteral("__file__")}));
}

TEST(FontChoiceList, TypingJumpsToTheFirstNameIgnoringCaseAndEscapeCloses)
{
    ListHarness h;
    const QList<FontChoiceEntry> entries = manyFonts(2600);
    h.list->setEntries(entries, QStringLiteral("__system__"), QString());
    QTest::mouseClick(h.list->button(), Qt::LeftButton);
    FontChoiceListView* view = h.list->listView();
    // The focus may arrive only after the event loop has run, so the test waits for it before
    // typing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }));
    QScrollBar* bar = view->verticalScrollBar();

    sendText(view, QStringLiteral("M"));
    // Row 0 is the system font and each letter has 100 names, so m, twelve letters after a, starts
    // at row 1 + 12 * 100 = 1201.
    const int firstM = rowOf(*h.list, entries[1 + 12 * 100].value);
    // The bar counts pixels, so this value means that the matching row stands at the very top of
    // the viewport.
    EXPECT_EQ(bar->value(), firstM * FontChoiceListView::kRowHeight);
    sendText(view, QStringLiteral("다"));
    EXPECT_EQ(bar->value(), bar->maximum()); // the last entry cannot come to the top
    sendText(view, QStringLiteral("b"));
    // b is one letter after a, so its first name is row 1 + 100 = 101. The jump goes upwards here:
    // the search starts from the top, not from the current position.
    EXPECT_EQ(bar->value(), (1 + 100) * FontChoiceListView::kRowHeight);

    // A letter no name starts with is left to the menu's parent.
    QKeyEvent unmatched(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("9"));
    // The text "9" decides, not the key code: there are names beginning with q, yet the list must
    // neither scroll nor accept the event.
    QApplication::sendEvent(view, &unmatched);
    EXPECT_FALSE(unmatched.isAccepted());
    EXPECT_EQ(bar->value(), (1 + 100) * FontChoiceListView::kRowHeight);

    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(h.list->isMenuOpen());
    // Jumping to a name only scrolls. Without a click nothing is picked, and Escape reports
    // nothing.
    EXPECT_TRUE(h.picked.isEmpty());
}

TEST(FontChoiceList, APressOnTheButtonClosesTheOpenMenu)
{
    ListHarness h;
    h.list->setEntries(manyFonts(5), QStringLiteral("__system__"), QString());
    QTest::mouseClick(h.list->button(), Qt::LeftButton);
    ASSERT_TRUE(h.list->isMenuOpen());
    QTest::mouseClick(h.list->button(), Qt::LeftButton);
    EXPECT_FALSE(h.list->isMenuOpen());

    // The popup closes itself on the press outside it; that same press then reaching the button must not
    // open it again.
    QTest::mouseClick(h.list->button(), Qt::LeftButton);
    ASSERT_TRUE(h.list->isMenuOpen());
    // Hiding the popup directly stands in for its closing itself. No event loop turn follows, so
    // the next click still counts as part of the same press.
    h.list->listView()->window()->hide();
    QTest::mouseClick(h.list->button(), Qt::LeftButton);
    EXPECT_FALSE(h.list->isMenuOpen());
    // A press after the event loop's next turn opens it.
    QCoreApplication::processEvents();
    QTest::mouseClick(h.list->button(), Qt::LeftButton);
    EXPECT_TRUE(h.list->isMenuOpen());
    // Closes the popup before the harness destroys the window under it.
    h.list->closeMenu();
}

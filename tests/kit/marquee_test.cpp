// Marquee selection: the display-free model, then the widget adaptor driven by mouse and keys.
#include "shell/kit/marquee_selection_area.h"
#include "shell/kit/marquee_selection_model.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace dorvalink::shell;

namespace {

using Items = QSet<QString>;

// Drives the model without any widget. Each selection report is kept in order, so a test can check
// the latest one and also how many there were; a missing report and a superfluous one both show up
// in the count.
struct ModelFixture : ::testing::Test {
    MarqueeSelectionModel<QString> model;
    std::vector<Items> reports;
    int ends = 0;
    // Three rows 20 high with 10 between them, area-local at scroll offset 0.
    QHash<QString, QRectF> rows{{"a", QRectF(0, 0, 100, 20)}, {"b", QRectF(0, 30, 100, 20)}, {"c", QRectF(0, 60, 100, 20)}};

    void SetUp() override
    {
        model.onSelectionChanged = [this](const Items& items) { reports.push_back(items); };
        model.onMarqueeEnd = [this] { ++ends; };
    }
};

} // namespace

TEST(MarqueeGeometry, OnlyOverlapWithAreaCounts)
{
    const QRectF item(0, 0, 100, 20);
    // The box spans 99..104 by 19..24 and shares a single unit square with the item's corner,
    // which is enough. The cases below share an edge but no area, so they do not count.
    EXPECT_TRUE(rectanglesOverlap(item, QRectF(99, 19, 5, 5)));
    EXPECT_FALSE(rectanglesOverlap(item, QRectF(100, 0, 5, 5))); // touches the right edge
    EXPECT_FALSE(rectanglesOverlap(item, QRectF(10, 20, 5, 5))); // touches the bottom edge
    EXPECT_FALSE(rectanglesOverlap(item, QRectF(-5, -5, 5, 40))); // touches the left edge
    // Dragging up and to the left gives a rectangle with width -10 and height -20. It has to be
    // read as 40..50 by 10..30 before comparing, and then it overlaps the item between y 10 and
    // 20.
    EXPECT_TRUE(rectanglesOverlap(item, QRectF(QPointF(50, 30), QPointF(40, 10)))); // drawn upwards
}

TEST_F(ModelFixture, ReplacesTheSelectionWithTheHitsAndReportsOnlyChanges)
{
    // The arguments are the press point, the current point, the selection before the drag, the
    // toggle flag, the scroll offset and the row boxes. Both points lie at x 150, right of the
    // rows, which end at 100.
    model.start({150, 5}, {150, 5}, {"c"}, false, 0, rows);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports.back().isEmpty()); // nothing under the box: the old selection is replaced once
    // The box now covers x 140..150 and still misses the rows, so the empty selection is not
    // reported again.
    model.update({140, 25}, 0, rows);
    EXPECT_EQ(reports.size(), 1u);
    // The box is 90..150 by 5..25. It reaches "a", which ends at y 20, but not "b", which starts
    // at 30.
    model.update({90, 25}, 0, rows);
    EXPECT_EQ(reports.back(), Items{"a"});
    // At y 40 the box enters "b" (30..50) and stays clear of "c", which starts at 60.
    model.update({90, 40}, 0, rows);
    EXPECT_EQ(reports.back(), (Items{"a", "b"}));
    model.update({91, 41}, 0, rows);
    EXPECT_EQ(reports.size(), 3u); // same hits, no new report
    model.update({100, 41}, 0, rows); // the box now only touches the rows' right edges
    EXPECT_EQ(reports.back(), Items{});
    // An end that is not a cancel calls the end callback once and clears the box, and the last
    // reported selection stands.
    model.end(false);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(model.isRunning());
    EXPECT_EQ(model.visibleBox(0), std::nullopt);
}

TEST_F(ModelFixture, ToggleFlipsTouchedItemsAgainstTheSelectionAtTheStart)
{
    model.start({150, 5}, {150, 5}, {"a"}, true, 0, rows);
    EXPECT_TRUE(reports.empty()); // unchanged from the base
    // The box touches "a" and "b". "a" was selected at the start and is switched off, "b" was not
    // and is switched on, leaving {"b"}.
    model.update({50, 40}, 0, rows);
    EXPECT_EQ(reports.back(), Items{"b"});
    // The box no longer touches a row, so "a" comes back: each result is worked out from the
    // starting selection, not from the report before it.
    model.update({150, 6}, 0, rows);
    EXPECT_EQ(reports.back(), Items{"a"});
}

TEST_F(ModelFixture, EscapeRestoresAndReportsTheStartingSelectionEvenUnchanged)
{
    // This start reports nothing, because toggling no rows leaves the base as it is. The one
    // report counted below therefore comes from the cancel itself.
    model.start({150, 5}, {150, 5}, {"a", "b"}, true, 0, rows);
    model.end(true);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.back(), (Items{"a", "b"}));
    // A cancelled marquee does not call the end callback, so listeners of the end see completed
    // drags only.
    EXPECT_EQ(ends, 0);
    model.end(true); // no marquee any more: nothing
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ModelFixture, AutoScrollsAtTheEdgesAndTheBoxFollowsTheContent)
{
    // A row far down the content (y 250) and an area 200 high scrolling up to 120.
    auto laidOutAt = [&](double offset) {
        QHash<QString, QRectF> shown;
        for (auto it = rows.begin(); it != rows.end(); ++it)
            if (it.value().bottom() - offset > 0)
                shown.insert(it.key(), it.value().translated(0, -offset));
        if (250 - offset < 200)
            shown.insert("far", QRectF(0, 250 - offset, 100, 20));
        return shown;
    };
    // The marquee starts with the pointer already at y 180, so the box is 50..150 by 70..180. It
    // cuts into "c" (60..80) and misses "b", which ends at 50.
    model.start({150, 70}, {50, 180}, {}, false, 0, laidOutAt(0));
    EXPECT_EQ(reports.back(), Items{"c"});
    double offset = 0;
    int ticks = 0;
    // The pointer rests near the bottom of the 200 high area, so each round asks for an offset 8
    // further on. The loop ends when there is no target left, at the limit of 120: 120 / 8 = 15
    // steps.
    while (const auto target = model.autoScrollTarget(200, offset, 0, 120)) {
        EXPECT_EQ(*target - offset, 8);
        offset = *target;
        // The pointer stays where it is, but the model must be given the new offset and the newly
        // laid out rows; otherwise the box would not grow with the content.
        model.update({50, 180}, offset, laidOutAt(offset));
        ++ticks;
    }
    EXPECT_EQ(offset, 120);
    EXPECT_EQ(ticks, 15);
    // "c" scrolled out of view long ago but keeps its stored place under the box.
    EXPECT_FALSE(laidOutAt(offset).contains("c"));
    // In content coordinates the box now runs from 70 to 180 + 120 = 300, which takes in "c"
    // (60..80) and "far" (250..270).
    EXPECT_EQ(reports.back(), (Items{"c", "far"}));
    // The press point is tied to the content, so its top is 70 - 120 = -50 in the view, while the
    // other end stays at the pointer's 180. That makes the height 230.
    EXPECT_EQ(model.visibleBox(offset), QRectF(50, -50, 100, 230));

    // Near the top edge the same step of 8 goes the other way, from 120 to 112.
    model.update({50, 10}, offset, laidOutAt(offset));
    const auto up = model.autoScrollTarget(200, offset, 0, 120);
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(*up, offset - 8);
    model.update({50, 100}, offset, laidOutAt(offset));
    EXPECT_EQ(model.autoScrollTarget(200, offset, 0, 120), std::nullopt); // away from both edges
}

namespace {

// Delivers the event to the target directly and returns once it has been handled, with no event
// loop in between. The first button is the one that changed and the second set is what is held
// down, so a drag move passes NoButton with LeftButton held.
void sendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

struct AreaFixture : ::testing::Test {
    std::unique_ptr<MarqueeSelectionArea> area;
    QScrollArea* scroll = nullptr;
    QWidget* content = nullptr;
    QHash<QString, QPointer<QWidget>> rowWidgets;
    QPushButton* blocker = nullptr;
    std::vector<Items> reports;
    int ends = 0;

    void SetUp() override
    {
        scroll = new QScrollArea;
        content = new QWidget;
        // The content is 600 high in an area resized to 300, which gives the scroll test something
        // to scroll.
        content->setFixedSize(300, 600);
        for (int i = 0; i < 5; ++i) {
            auto* row = new QLabel(QStringLiteral("row %1").arg(i), content);
            // Rows are 30 high at a pitch of 40, so they start at y 10, 50, 90, 130 and 170 and
            // span x 10..160. The expected hits in the tests below follow from these numbers.
            row->setGeometry(10, 10 + i * 40, 150, 30);
            rowWidgets.insert(QStringLiteral("r%1").arg(i), row);
        }
        blocker = new QPushButton(QStringLiteral("add"), content);
        blocker->setGeometry(200, 10, 80, 30);
        scroll->setWidget(content);
        area = std::make_unique<MarqueeSelectionArea>(scroll);
        area->setObjectName(QStringLiteral("task-marquee"));
        area->setItemWidgets(rowWidgets);
        area->setBlockingWidgets({QPointer<QWidget>(blocker)});
        // "r4" is selected beforehand, so tests can tell a replaced selection from a toggled or
        // restored one.
        area->setSelectedItems({"r4"});
        area->onSelectionChanged = [this](const Items& items) { reports.push_back(items); };
        area->onMarqueeEnd = [this] { ++ends; };
        area->resize(320, 300);
        area->show();
        area->activateWindow();
        // Keys go to the focus widget of the active window, so the window must be active before
        // Escape is sent. If this fails, the test body is not run.
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == area.get(); }));
    }

    // Looks the box up by object name on each call, so the result can be null while no such child
    // exists.
    QWidget* box() const { return area->findChild<QWidget*>(QStringLiteral("marquee-selection-box")); }
};

} // namespace

TEST_F(AreaFixture, ADragOnEmptySpaceSelectsTheRowsItCrosses)
{
    // The point (180, 5) is free space: the rows end at x 160 and the button starts at 200. The
    // other drags on this content begin at the same point.
    sendMouse(content, QEvent::MouseButtonPress, {180, 5}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(content, QEvent::MouseMove, {181, 6}, Qt::NoButton, Qt::LeftButton); // within the drag slop
    EXPECT_FALSE(area->isMarqueeRunning());
    sendMouse(content, QEvent::MouseMove, {100, 95}, Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(area->isMarqueeRunning());
    ASSERT_NE(box(), nullptr);
    EXPECT_TRUE(box()->isVisible());
    // The box is 100..180 by 5..95. It enters "r2" at y 90 but not "r3" at 130, and "r4" is gone
    // because a drag without Control replaces the old selection.
    EXPECT_EQ(reports.back(), (Items{"r0", "r1", "r2"}));
    sendMouse(content, QEvent::MouseButtonRelease, {100, 95}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(area->isMarqueeRunning());
    EXPECT_FALSE(box()->isVisible());
    EXPECT_EQ(ends, 1);
}

TEST_F(AreaFixture, NoMarqueeStartsOnRowsBlockersOtherButtonsOrWhenDisabled)
{
    // marqueeMayStart takes a point in the area's own coordinates, so points inside the row, the
    // button and the content are mapped first.
    EXPECT_FALSE(area->marqueeMayStart(rowWidgets["r1"]->mapTo(area.get(), QPoint(5, 5))));
    EXPECT_FALSE(area->marqueeMayStart(blocker->mapTo(area.get(), QPoint(5, 5))));
    EXPECT_TRUE(area->marqueeMayStart(content->mapTo(area.get(), QPoint(180, 5))));

    sendMouse(content, QEvent::MouseButtonPress, {180, 5}, Qt::RightButton, Qt::RightButton);
    sendMouse(content, QEvent::MouseMove, {100, 95}, Qt::NoButton, Qt::RightButton);
    EXPECT_FALSE(area->isMarqueeRunning());
    sendMouse(content, QEvent::MouseButtonRelease, {100, 95}, Qt::RightButton, Qt::NoButton);

    area->setMarqueeEnabled(false);
    // This is the press and move that start a marquee in the drag test, so the disabled flag alone
    // accounts for nothing happening.
    sendMouse(content, QEvent::MouseButtonPress, {180, 5}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(content, QEvent::MouseMove, {100, 95}, Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(area->isMarqueeRunning());
    EXPECT_TRUE(reports.empty());
}

TEST_F(AreaFixture, EscapeRestoresTheSelectionFromBeforeTheDrag)
{
    sendMouse(content, QEvent::MouseButtonPress, {180, 5}, Qt::LeftButton, Qt::LeftButton);
    // Control is held on the move that starts the marquee, not on the press, and that is enough to
    // toggle. The untouched "r4" therefore stays selected next to the three rows crossed.
    sendMouse(content, QEvent::MouseMove, {100, 95}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    ASSERT_TRUE(area->isMarqueeRunning());
    EXPECT_EQ(reports.back(), (Items{"r0", "r1", "r2", "r4"}));
    // No widget may have the focus, in which case the key is sent to the area itself.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : area.get(), Qt::Key_Escape);
    EXPECT_FALSE(area->isMarqueeRunning());
    EXPECT_EQ(reports.back(), Items{"r4"});
    EXPECT_EQ(ends, 0);
}

TEST_F(AreaFixture, HoldingThePointerNearTheBottomScrollsTheList)
{
    QScrollBar* bar = scroll->verticalScrollBar();
    // Without this check a list that cannot scroll would pass, since its value and maximum would
    // both be 0.
    ASSERT_GT(bar->maximum(), 0);
    sendMouse(content, QEvent::MouseButtonPress, {180, 5}, Qt::LeftButton, Qt::LeftButton);
    // The point is 10 pixels above the area's lower edge, converted to content coordinates because
    // the events are sent to the content.
    const QPoint nearBottom = content->mapFrom(area.get(), QPoint(100, area->height() - 10));
    sendMouse(content, QEvent::MouseMove, nearBottom, Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(area->isMarqueeRunning());
    // No further mouse events are sent, so the list has to keep scrolling by itself while the wait
    // runs the event loop, for up to five seconds.
    EXPECT_TRUE(QTest::qWaitFor([bar] { return bar->value() == bar->maximum(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !reports.empty() && reports.back().contains("r4"); }));
    sendMouse(content, QEvent::MouseButtonRelease, nearBottom, Qt::LeftButton, Qt::NoButton);
}

TEST(MarqueeColumnArea, RowsByGeometryAndAFreeStripBelowTheColumn)
{
    // A column: a header that blocks, a list of ten 30 px rows known only by their geometry (no row widgets
    // exist), and a 40 px strip under the column.
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QLabel(QStringLiteral("header"));
    header->setFixedHeight(30);
    auto* list = new QScrollArea;
    auto* rows = new QWidget;
    rows->setFixedSize(200, 300);
    list->setWidget(rows);
    list->setFixedHeight(150);
    layout->addWidget(header);
    layout->addWidget(list);
    // The area gets the whole column, the list that scrolls inside it, and the height of the free
    // strip to leave below the column.
    MarqueeSelectionArea area(column, list, 40);
    area.setBlockingWidgets({QPointer<QWidget>(header)});
    area.setItemGeometry([&] { // the rows in view, as a list that lays out only those would give them
        QHash<QString, QRectF> boxes;
        const QRect viewport(list->viewport()->mapTo(&area, QPoint(0, 0)), list->viewport()->size());
        for (int i = 0; i < 10; ++i) {
            // Boxes are given in the area's coordinates: the viewport's place in the area plus the
            // row's place in the list, less the scroll value. The callback reads these on each
            // call, so the boxes follow scrolling.
            const QRectF box(viewport.x(), viewport.y() + i * 30 - list->verticalScrollBar()->value(), 120, 30);
            if (box.intersects(viewport))
                boxes.insert(QStringLiteral("r%1").arg(i), box);
        }
        return boxes;
    });
    std::vector<Items> reports;
    std::vector<bool> starts;
    std::vector<QPoint> taps;
    area.onSelectionChanged = [&](const Items& items) { reports.push_back(items); };
    area.onMarqueeStart = [&](bool toggle) { starts.push_back(toggle); };
    area.onFreeTap = [&](QPoint point) { taps.push_back(point); };
    area.resize(220, 30 + 150 + 40);
    area.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible() && area.height() == 220; }));

    const QPoint strip(100, 200);
    EXPECT_TRUE(area.marqueeMayStart(strip));
    EXPECT_FALSE(area.marqueeMayStart(QPoint(10, 10))); // the header
    // Viewport y 40 falls in row 1, which covers 30..60, and x 10 is within its width of 120. At x
    // 150 the same height is free again.
    const QPoint row = list->viewport()->mapTo(&area, QPoint(10, 40));
    EXPECT_FALSE(area.marqueeMayStart(row)); // a row, known by its box only
    EXPECT_TRUE(area.marqueeMayStart(list->viewport()->mapTo(&area, QPoint(150, 40)))); // right of the rows

    // A press and release without a move is a tap on free space: it reports the point and starts
    // no marquee.
    sendMouse(&area, QEvent::MouseButtonPress, strip, Qt::LeftButton, Qt::LeftButton);
    sendMouse(&area, QEvent::MouseButtonRelease, strip, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(taps, std::vector<QPoint>{strip});
    EXPECT_TRUE(starts.empty());

    sendMouse(&area, QEvent::MouseButtonPress, strip, Qt::LeftButton, Qt::LeftButton);
    const QPoint up = list->viewport()->mapTo(&area, QPoint(60, 100));
    sendMouse(&area, QEvent::MouseMove, up, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    ASSERT_TRUE(area.isMarqueeRunning());
    EXPECT_EQ(starts, std::vector<bool>{true});
    // The box runs upwards from the strip to viewport y 100, within the rows' width. Row 3 covers
    // 90..120 and is partly inside, row 4 starts at 120, and row 2 ends at 90. Toggling from an
    // empty selection adds both.
    EXPECT_EQ(reports.back(), (Items{"r3", "r4"})); // rows 3 and 4 show between y 100 and the list's end
    sendMouse(&area, QEvent::MouseButtonRelease, up, Qt::LeftButton, Qt::NoButton);
    // The release that ends a marquee is not reported as a tap, so the count stays at one.
    EXPECT_EQ(taps.size(), 1u);
}

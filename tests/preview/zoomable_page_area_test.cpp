// The zoomable page as a user drives it: Ctrl+wheel zooms about the pointer up to 4×, a plain wheel is left
// to the surroundings, a drag moves a zoomed page, and the page child follows.
#include "workspace/preview/zoomable_page_area.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace dorvalink::workspace;

namespace {

void wheel(QWidget& widget, QPoint at, int delta, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

TEST(ZoomablePageArea, CtrlWheelZoomsADragPansAndThePageFollows)
{
    ZoomablePageArea area;
    area.resize(424, 624);
    area.show();
    QImage image(100, 200, QImage::Format_RGB32);
    image.fill(Qt::gray);
    area.setPicture(std::make_shared<const PagePicture>(image, 0.5, 10));
    QWidget* page = area.findChild<QWidget*>(QStringLiteral("expanded-bitmap"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->geometry(), QRect(62, 12, 300, 600));

    wheel(area, QPoint(212, 312), 120, Qt::NoModifier);
    EXPECT_EQ(area.zoom(), ZoomPan{});
    for (int notch = 0; notch < 20; ++notch)
        wheel(area, QPoint(212, 312), 120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(area.zoom().scale, kMaxPageZoom);
    EXPECT_EQ(page->size(), QSize(1200, 2400));

    QTest::mousePress(&area, Qt::LeftButton, {}, QPoint(200, 300));
    QTest::mouseMove(&area, QPoint(150, 200));
    QTest::mouseRelease(&area, Qt::LeftButton, {}, QPoint(150, 200));
    EXPECT_EQ(area.zoom().offset, QPointF(-50, -100));
    EXPECT_EQ(page->geometry().center(), area.rect().center() + QPoint(-50, -100));

    area.setPicture(nullptr);
    EXPECT_FALSE(page->isVisible());
}

} // namespace

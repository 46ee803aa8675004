// The zoomable page's geometry: fitting, zooming about the pointer within 1× to 4×, and panning only as
// far as the page overflows the view.
#include "workspace/preview/zoom_pan.h"

#include <gtest/gtest.h>

using namespace dorvalink::workspace;

namespace {

const QSizeF kView(400, 600);

TEST(ZoomPan, FitsThePageInsideTheArea)
{
    EXPECT_EQ(fittedPageSize(0.5, QSizeF(400, 600)), QSizeF(300, 600));
    EXPECT_EQ(fittedPageSize(2.0, QSizeF(400, 600)), QSizeF(400, 200));
    EXPECT_EQ(fittedPageSize(0.0, QSizeF(400, 600)), QSizeF());
    EXPECT_EQ(fittedPageSize(0.7, QSizeF(0, 600)), QSizeF());
}

TEST(ZoomPan, ZoomKeepsThePointUnderThePointerAndStaysBetweenOneAndFour)
{
    const QSizeF fitted(400, 600);
    const QPointF anchor(100, 150);
    const ZoomPan twice = zoomedAt({}, 2.0, anchor, kView, fitted);
    EXPECT_DOUBLE_EQ(twice.scale, 2.0);
    // The page point that was under the anchor (a quarter in from the top left) is still there.
    const QRectF page = zoomedPageRect(twice, kView, fitted);
    EXPECT_DOUBLE_EQ(page.left() + page.width() / 4, anchor.x());
    EXPECT_DOUBLE_EQ(page.top() + page.height() / 4, anchor.y());

    EXPECT_DOUBLE_EQ(zoomedAt(twice, 10.0, anchor, kView, fitted).scale, 4.0);
    const ZoomPan back = zoomedAt(twice, 0.1, anchor, kView, fitted);
    EXPECT_EQ(back, ZoomPan{});
}

TEST(ZoomPan, PanningStopsWhereThePageEdgeMeetsTheView)
{
    const QSizeF fitted(200, 600); // narrower than the view at 1×
    EXPECT_EQ(pannedBy({}, QPointF(50, 50), kView, fitted), ZoomPan{});

    const ZoomPan zoomed{3.0, {}}; // 600 × 1800 in a 400 × 600 view: 100 px and 600 px of reach
    EXPECT_EQ(pannedBy(zoomed, QPointF(30, -40), kView, fitted).offset, QPointF(30, -40));
    EXPECT_EQ(pannedBy(zoomed, QPointF(500, -5000), kView, fitted).offset, QPointF(100, -600));
    // A view that grows takes back the reach it no longer has.
    EXPECT_EQ(clampedZoomPan({3.0, QPointF(100, -600)}, QSizeF(600, 600), fitted).offset, QPointF(0, -600));
}

} // namespace

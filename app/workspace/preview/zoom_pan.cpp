/*
 * Pure functions for a page that is zoomed and panned inside a view. Offsets are measured from the
 * centred position, so zero means centred. Zooming and panning first compute the wanted state and
 * then send it through clampedZoomPan, which enforces the limits.
 */
#include "workspace/preview/zoom_pan.h"

#include <algorithm>

namespace dorvalink::workspace {
namespace {

double clampedOffset(double offset, double content, double view)
{
    // Half the overflow on either side: content 1000 in a view of 600 may move by 200, while
    // content 400 gives 0 and stays centred.
    const double reach = std::max(0.0, (content - view) / 2);
    return std::clamp(offset, -reach, reach);
}

} // namespace

QSizeF fittedPageSize(double aspectRatio, const QSizeF& area)
{
    if (aspectRatio <= 0 || area.width() <= 0 || area.height() <= 0)
        return {};
    // The tighter side decides: ratio 0.75 in 600×400 gives 300×400.
    const double width = std::min(area.width(), area.height() * aspectRatio);
    return {width, width / aspectRatio};
}

QRectF zoomedPageRect(const ZoomPan& zoom, const QSizeF& view, const QSizeF& fitted)
{
    const QSizeF size = fitted * zoom.scale;
    const QPointF centre = QPointF(view.width() / 2, view.height() / 2) + zoom.offset;
    return {centre - QPointF(size.width() / 2, size.height() / 2), size};
}

ZoomPan clampedZoomPan(const ZoomPan& zoom, const QSizeF& view, const QSizeF& fitted)
{
    const double scale = std::clamp(zoom.scale, kMinPageZoom, kMaxPageZoom);
    return {scale, QPointF(clampedOffset(zoom.offset.x(), fitted.width() * scale, view.width()),
                           clampedOffset(zoom.offset.y(), fitted.height() * scale, view.height()))};
}

ZoomPan zoomedAt(const ZoomPan& zoom, double factor, const QPointF& anchor, const QSizeF& view, const QSizeF& fitted)
{
    // The scale is limited before the offset is derived from it, so zooming in further at 4× does
    // not shift the page.
    const double scale = std::clamp(zoom.scale * factor, kMinPageZoom, kMaxPageZoom);
    const QPointF centre(view.width() / 2, view.height() / 2);
    // The page point under the anchor, measured from the page's centre in unscaled units, stays under it.
    const QPointF pagePoint = (anchor - centre - zoom.offset) / zoom.scale;
    // With an anchor 100 right of the centre, no offset and 1× going to 2×, the new offset is 100
    // − 200 = −100. The final clamp may still move the point when the page would leave a gap.
    return clampedZoomPan({scale, anchor - centre - pagePoint * scale}, view, fitted);
}

ZoomPan pannedBy(const ZoomPan& zoom, const QPointF& delta, const QSizeF& view, const QSizeF& fitted)
{
    return clampedZoomPan({zoom.scale, zoom.offset + delta}, view, fitted);
}

} // namespace dorvalink::workspace

#pragma once

// Where the zoomable page sits: the page fitted and centred in the view, scaled by 1× to 4× about the
// view's centre and moved by an offset. Zooming keeps the point under the pointer in place; the page never
// leaves a gap at an edge it overflows, and a page smaller than the view stays centred.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace dorvalink::workspace {

inline constexpr double kMinPageZoom = 1.0;
inline constexpr double kMaxPageZoom = 4.0;

struct ZoomPan {
    double scale = kMinPageZoom;
    QPointF offset;

    bool operator==(const ZoomPan&) const = default;
};

// The largest size of the given width ÷ height that fits `area`.
QSizeF fittedPageSize(double aspectRatio, const QSizeF& area);
// The page's rectangle in the view.
QRectF zoomedPageRect(const ZoomPan& zoom, const QSizeF& view, const QSizeF& fitted);
// Scales by `factor` (the result clamped to 1…4) keeping `anchor` (a point of the view) where it is.
ZoomPan zoomedAt(const ZoomPan& zoom, double factor, const QPointF& anchor, const QSizeF& view, const QSizeF& fitted);
// Moves the page by `delta`, as far as it overflows the view.
ZoomPan pannedBy(const ZoomPan& zoom, const QPointF& delta, const QSizeF& view, const QSizeF& fitted);
// The same zoom with its offset brought back within bounds (after the view changed size).
ZoomPan clampedZoomPan(const ZoomPan& zoom, const QSizeF& view, const QSizeF& fitted);

} // namespace dorvalink::workspace

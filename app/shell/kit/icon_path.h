#pragma once

// Reads the outline texts of the app's own icons: the SVG path commands M, L, H, V, C, A and Z (relative
// and absolute) on a 24-unit grid. Anything else is refused with a state error.

#include <QPainterPath>
#include <QString>

namespace dorvalink::shell {

// Throws StateError "Unsupported approved icon path: " + the offending command letter (nothing when the
// text starts with a number, or numbers follow Z); a command whose numbers run out names its letter too.
QPainterPath parseIconPath(const QString& text);

// Appends an SVG elliptic arc from the path's current point to `end` as cubic curves.
void appendSvgArc(QPainterPath& path, double rx, double ry, double xAxisRotationDegrees, bool largeArc,
                  bool sweep, QPointF end);

} // namespace dorvalink::shell

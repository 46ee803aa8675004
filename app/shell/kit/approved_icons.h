#pragma once

// The icons the app draws itself: thin rounded outlines on a 24-unit grid, keyed by the Material icon
// names they replace, and the painters for them and for the recipe and crossed-dash marks.

#include <QColor>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <vector>

class QPainter;
class QSizeF;

namespace dorvalink::shell {

struct IconCircle {
    double x;
    double y;
    double radius;
};

struct IconOutline {
    QString identifier;
    QStringList paths;
    std::vector<IconCircle> circles;
};

// The 24 approved outlines, built once; nullptr for an identifier outside the table.
const IconOutline* approvedIconOutline(const QString& identifier);
const std::vector<IconOutline>& approvedIconTable();

// Strokes the outline into a square of side `side` at the painter's origin. `knockoutColor` clears a halo
// around the playlist bolt and hides the slider lines under the tune knobs.
void paintApprovedIcon(QPainter& painter, const IconOutline& outline, double side, const QColor& stroke,
                       const QColor& knockoutColor);

// The fork-and-knife recipe mark, scaled to `size`.
void paintRecipeIcon(QPainter& painter, const QSizeF& size, const QColor& color);

// Two amber dashed strokes crossing in the middle, scaled to `size`.
void paintCrossedDash(QPainter& painter, const QSizeF& size);

} // namespace dorvalink::shell

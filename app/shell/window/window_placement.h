#pragma once

// Where the main window opens: centred on the visible area of the display under the pointer. Kept apart
// from the window so it can be checked without displays. (Wayland lets no client place its own window:
// there the compositor decides and the position is ignored.)

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace dorvalink::shell {

struct DisplayArea {
    QRect geometry;  // the whole display
    QRect available; // without panels and docks; empty when unknown
};

// The top-left corner that centres a window of `size` on the visible area of the display containing
// `pointer` (the primary display, the first, when none does; the whole display when its visible area is
// unknown). None when there are no displays.
std::optional<QPoint> centredWindowPosition(QSize size, const QList<DisplayArea>& displays, QPoint pointer);

// The displays as the application sees them now, the primary one first.
QList<DisplayArea> currentDisplayAreas();

} // namespace dorvalink::shell

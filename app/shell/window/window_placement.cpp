/*
 * Picks a display by the pointer's position and centres a given size on it with plain rectangle
 * arithmetic.
 */
#include "shell/window/window_placement.h"

#include <QGuiApplication>
#include <QScreen>

namespace dorvalink::shell {

std::optional<QPoint> centredWindowPosition(QSize size, const QList<DisplayArea>& displays, QPoint pointer)
{
    if (displays.isEmpty())
        return std::nullopt;
    const DisplayArea* chosen = &displays.front();
    for (const DisplayArea& display : displays) {
        // Tests the whole display, so a pointer over a panel or dock still selects it.
        if (display.geometry.contains(pointer)) {
            chosen = &display;
            break;
        }
    }
    const QRect area = chosen->available.isEmpty() ? chosen->geometry : chosen->available;
    QRect frame(QPoint(), size);
    // With 1440x900 on an area of 1920x1040 at (0,0), the centre is (959,519) and the corner
    // (240,70).
    frame.moveCenter(area.center());
    return frame.topLeft();
}

QList<DisplayArea> currentDisplayAreas()
{
    QList<DisplayArea> areas;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas.append({primary->geometry(), primary->availableGeometry()});
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            areas.append({screen->geometry(), screen->availableGeometry()});
    }
    return areas;
}

} // namespace dorvalink::shell

/*
 * Returns the kit's right chevron as it is, or builds a left one by mirroring its pixmaps.
 */
#include "workspace/preview/chevron_icons.h"

#include "shell/kit/app_icon.h"

#include <QPixmap>
#include <QTransform>

namespace dorvalink::workspace {

QIcon chevronIcon(bool pointsLeft, const QColor& color)
{
    const QIcon right = shell::makeAppIcon(QStringLiteral("chevron_right"), color);
    if (!pointsLeft)
        return right;
    QIcon left;
    // Scaling x by -1 flips the picture; transformed() makes up for the shift into negative
    // coordinates by itself.
    const QTransform mirror = QTransform::fromScale(-1, 1);
    // Pixmaps have fixed sizes, so each of these modes gets a range of them for QIcon to pick
    // from.
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Disabled}) {
        for (const int side : {16, 18, 24, 32, 48})
            left.addPixmap(right.pixmap(QSize(side, side), mode).transformed(mirror), mode);
    }
    return left;
}

} // namespace dorvalink::workspace

#include "engine/stamp_placement.h"

#include "common/errors.h"

#include <algorithm>

namespace dorvalink::engine {
namespace {

// `value` held between `low` and `high`; the bounds must not cross.
double clampedTo(double value, double low, double high)
{
    if (!(low <= high))
        throw ArgumentError(QStringLiteral("The stamp does not fit the page box"));
    return std::clamp(value, low, high);
}

} // namespace

int normalizedPageRotation(int rotationDegrees)
{
    const int r = ((rotationDegrees % 360) + 360) % 360;
    return r % 90 == 0 ? r : 0;
}

bool isQuarterTurn(int rotationDegrees)
{
    const int r = normalizedPageRotation(rotationDegrees);
    return r == 90 || r == 270;
}

StampPlacement computeStampPlacement(int rotationDegrees, const StampSettings& settings, const PdfBox& box,
                                     double stampWidth, double stampHeight)
{
    const int r = normalizedPageRotation(rotationDegrees);
    const int position = static_cast<int>(settings.anchor);
    const int column = position % 3;
    const int row = position / 3;

    int hx = column;
    int vy = row;
    double dx = settings.offsetX;
    double dy = settings.offsetY;
    switch (r) {
    // Shown turned by 90, the page's y axis runs to the right and its x axis down; by 270, the other way.
    case 90:
        hx = row;
        vy = 2 - column;
        dx = settings.offsetY;
        dy = -settings.offsetX;
        break;
    case 180:
        hx = 2 - column;
        vy = 2 - row;
        dx = -settings.offsetX;
        dy = -settings.offsetY;
        break;
    case 270:
        hx = 2 - row;
        vy = column;
        dx = -settings.offsetY;
        dy = settings.offsetX;
        break;
    default:
        break;
    }

    // The stamp turns with the page: on a page shown turned by a quarter it covers a box as high as the
    // stamp is wide.
    const bool quarter = r == 90 || r == 270;
    const double w = quarter ? stampHeight : stampWidth;
    const double h = quarter ? stampWidth : stampHeight;

    const double freeX = std::max(0.0, box.width - w);
    const double marginX = std::min(0.05 * box.width, freeX / 2);
    const double x = box.x + marginX + (freeX - 2 * marginX) * (double(hx) / 2) + dx;

    const double freeY = std::max(0.0, box.height - h);
    const double marginY = std::min(0.05 * box.height, freeY / 2);
    const double y = box.y + marginY + (freeY - 2 * marginY) * (1 - double(vy) / 2) - dy;

    return StampPlacement{w, h, clampedTo(x, box.x, box.x + box.width - w),
                          clampedTo(y, box.y, box.y + box.height - h), r};
}

} // namespace dorvalink::engine

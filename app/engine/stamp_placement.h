#pragma once

// Where the stamp goes on one page: the anchor cell and the offsets as the user sees the page, turned into
// the page's own unrotated coordinates and kept inside its media box. On a page shown turned (its Rotate
// entry) the stamp turns with it, so that it reads on every page as it does on an upright one.

#include "engine/pdf_box.h"
#include "engine/stamp_settings.h"

namespace dorvalink::engine {

// The stamp on one page, in that page's default user space (points, y upwards): the box it covers there
// and the quarter turn it is drawn with. At a turn of 90 or 270 the box is as high as the stamp is wide.
struct StampPlacement {
    double width = 0;
    double height = 0;
    double x = 0;
    double y = 0;
    // 0, 90, 180 or 270: the page's rotation, by which the stamp is turned counter-clockwise in user space
    // (the reader then turns the page, and the stamp with it, clockwise by as much).
    int rotation = 0;
    bool operator==(const StampPlacement&) const = default;
};

// The page's rotation as a quarter turn: the value taken modulo 360 into 0..359 (-90 is 270, 450 is 90);
// anything that is not a multiple of 90 counts as 0, as readers show such pages upright.
int normalizedPageRotation(int rotationDegrees);

// Whether the page is shown turned by a quarter (its width and height swap on screen).
bool isQuarterTurn(int rotationDegrees);

// `stampWidth` × `stampHeight` is the stamp's size as the user sees it on the page. Fails with an argument
// error when the stamp does not fit a box of zero or negative size.
StampPlacement computeStampPlacement(int rotationDegrees, const StampSettings& settings, const PdfBox& pageBox,
                                     double stampWidth, double stampHeight);

} // namespace dorvalink::engine

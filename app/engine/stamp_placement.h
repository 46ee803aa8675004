#pragma once

// Where the stamp goes on one page: the anchor cell and the offsets as the user sees the page, turned into
// the page's own unrotated coordinates and kept inside its media box.

#include "engine/stamp_settings.h"

namespace dorvalink::engine {

// A rectangle in PDF points: lower-left corner and size (a page's media box as the engine reports it).
struct PdfBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// The stamp on one page, in that page's default user space (points, y upwards).
struct StampPlacement {
    double width = 0;
    double height = 0;
    double x = 0;
    double y = 0;
    bool operator==(const StampPlacement&) const = default;
};

// Fails with an argument error when the stamp does not fit a box of zero or negative size.
StampPlacement computeStampPlacement(int rotationDegrees, const StampSettings& settings, const PdfBox& pageBox,
                                     double stampWidth, double stampHeight);

} // namespace dorvalink::engine

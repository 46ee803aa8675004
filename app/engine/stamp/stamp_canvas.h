#pragma once

// The bitmap a stamp is painted into: the text box (the laid-out text plus 8 points on every side),
// turned by the rotation, bounded by its rotated bounding box, at the stamp's pixel scale.

#include "engine/stamp/stamp_image.h"
#include "engine/stamp/stamp_image_style.h"
#include "engine/stamp/stamp_layout.h"

#include <QByteArray>

#include <cstdint>

namespace dorvalink::engine {

inline constexpr double kStampBoxMargin = 8;

struct StampCanvas {
    double width = 1;  // W, points
    double height = 1; // H, points
    double pixelScale = 3;
    std::int64_t pixelWidth = 1;
    std::int64_t pixelHeight = 1;
};

// Whether a bitmap of that many pixels is within the pixel limits and the rendering memory budget
// (bitmap, RGB copy and PNG encoder buffers).
bool stampBitmapFitsBudget(std::int64_t pixelWidth, std::int64_t pixelHeight);

// The stamp's bitmap at its pixel scale, lowered as far as needed for a large stamp to fit the budget.
// Throws PdfLimitException (pagePixels) only when it cannot fit at any scale that keeps its shape.
StampCanvas stampCanvasFor(double textWidth, double textHeight, const StampImageStyle& style);

// Paints the layout turned about the box centre and returns it in the form asked for. Safe off the UI
// thread: it touches only its arguments. Throws a StateError that says what failed (the bitmap, the
// compression) when nothing comes out.
StampImage paintStampImage(const StampLayout& layout, const StampImageStyle& style, const StampCanvas& canvas,
                           StampImageForm form);

} // namespace dorvalink::engine

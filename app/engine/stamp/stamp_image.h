#pragma once

#include <QByteArray>

namespace dorvalink::engine {

// The rendered watermark: a PNG with a transparent background, and its size in points (the bounding box
// of the rotated text box).
struct StampImage {
    QByteArray pngBytes;
    double width = 0;
    double height = 0;
};

} // namespace dorvalink::engine

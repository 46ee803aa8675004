#pragma once

#include <QByteArray>

namespace dorvalink::engine {

// The stamp's pixels as the engine embeds them: the straight colour samples (RGB) and the alpha samples,
// each as one zlib stream, so that the engine takes them as they are. `alpha` is empty for an opaque stamp.
struct StampPlanes {
    QByteArray rgb;
    QByteArray alpha;
    int pixelWidth = 0;
    int pixelHeight = 0;
};

// What a stamp is rendered into: a PNG for showing it, or the planes for embedding it in a PDF.
enum class StampImageForm { png, planes };

// The rendered watermark in one of the two forms (the other stays empty), and its size in points (the
// bounding box of the rotated text box).
struct StampImage {
    QByteArray pngBytes;
    StampPlanes planes;
    double width = 0;
    double height = 0;
};

} // namespace dorvalink::engine

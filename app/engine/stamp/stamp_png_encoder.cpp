#include "engine/stamp/stamp_png_encoder.h"

#include "engine/raster/banded_png.h"

#include <algorithm>
#include <cmath>

namespace dorvalink::engine {
namespace {

// One scan line of straight RGBA, alpha scaled by opacity / 65536.
void writeStampRow(const QRgb* source, int width, unsigned opacity, unsigned char* target)
{
    for (int x = 0; x < width; ++x, target += 4) {
        const QRgb pixel = source[x];
        const unsigned alpha = qAlpha(pixel);
        if (alpha == 0) {
            target[0] = target[1] = target[2] = target[3] = 0;
            continue;
        }
        const auto straight = [alpha](unsigned channel) { return (unsigned char)((channel * 255 + alpha / 2) / alpha); };
        target[0] = straight(qRed(pixel));
        target[1] = straight(qGreen(pixel));
        target[2] = straight(qBlue(pixel));
        target[3] = (unsigned char)((alpha * opacity + 32768) >> 16);
    }
}

} // namespace

QByteArray encodeStampPng(const QImage& premultiplied, double opacity)
{
    if (premultiplied.isNull() || premultiplied.format() != QImage::Format_ARGB32_Premultiplied)
        return {};
    const unsigned scaledOpacity = unsigned(std::lround(std::clamp(opacity, 0.0, 1.0) * 65536.0));
    return encodeBandedPng(premultiplied.width(), premultiplied.height(), PngColorType::rgba,
                           [&](int row, unsigned char* target) {
                               writeStampRow(reinterpret_cast<const QRgb*>(premultiplied.constScanLine(row)),
                                             premultiplied.width(), scaledOpacity, target);
                           });
}

} // namespace dorvalink::engine

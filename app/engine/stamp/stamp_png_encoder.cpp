#include "engine/stamp/stamp_png_encoder.h"

#include "engine/raster/banded_png.h"

#include <algorithm>
#include <cmath>

namespace dorvalink::engine {
namespace {

// The image planes are stored in the output PDF, so they get zlib's default level; previews' PNGs are
// thrown away and take the banded PNG's fast one.
constexpr int kPlaneCompressionLevel = 6;

// The straight (not premultiplied) colour of a pixel, written to target[0..2].
void writeStraightColour(QRgb pixel, unsigned char* target)
{
    const unsigned alpha = qAlpha(pixel);
    if (alpha == 255) {
        target[0] = uchar(qRed(pixel));
        target[1] = uchar(qGreen(pixel));
        target[2] = uchar(qBlue(pixel));
    } else if (alpha == 0) {
        target[0] = target[1] = target[2] = 0;
    } else {
        const auto straight = [alpha](unsigned channel) { return uchar((channel * 255 + alpha / 2) / alpha); };
        target[0] = straight(qRed(pixel));
        target[1] = straight(qGreen(pixel));
        target[2] = straight(qBlue(pixel));
    }
}

// A pixel's alpha scaled by opacity / 65536.
unsigned char scaledAlpha(QRgb pixel, unsigned opacity) { return uchar((qAlpha(pixel) * opacity + 32768) >> 16); }

const QRgb* rowOf(const QImage& image, int row) { return reinterpret_cast<const QRgb*>(image.constScanLine(row)); }

unsigned scaledOpacityOf(double opacity)
{
    return unsigned(std::lround(std::clamp(opacity, 0.0, 1.0) * 65536.0));
}

bool isEverywhereOpaque(const QImage& image, unsigned opacity)
{
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* pixels = rowOf(image, y);
        for (int x = 0; x < image.width(); ++x)
            if (scaledAlpha(pixels[x], opacity) != 255)
                return false;
    }
    return true;
}

} // namespace

QByteArray encodeStampPng(const QImage& premultiplied, double opacity)
{
    if (premultiplied.isNull() || premultiplied.format() != QImage::Format_ARGB32_Premultiplied)
        return {};
    const unsigned scaledOpacity = scaledOpacityOf(opacity);
    const int width = premultiplied.width();
    return encodeBandedPng(width, premultiplied.height(), PngColorType::rgba, [&](int row, unsigned char* target) {
        const QRgb* pixels = rowOf(premultiplied, row);
        for (int x = 0; x < width; ++x, target += 4) {
            writeStraightColour(pixels[x], target);
            target[3] = scaledAlpha(pixels[x], scaledOpacity);
        }
    });
}

StampPlanes encodeStampPlanes(const QImage& premultiplied, double opacity)
{
    if (premultiplied.isNull() || premultiplied.format() != QImage::Format_ARGB32_Premultiplied)
        return {};
    const unsigned scaledOpacity = scaledOpacityOf(opacity);
    const int width = premultiplied.width();
    const int height = premultiplied.height();
    StampPlanes planes;
    planes.pixelWidth = width;
    planes.pixelHeight = height;
    planes.rgb = deflateRowBands(height, qsizetype(width) * 3, kPlaneCompressionLevel, [&](int row, unsigned char* target) {
        const QRgb* pixels = rowOf(premultiplied, row);
        for (int x = 0; x < width; ++x)
            writeStraightColour(pixels[x], target + 3 * x);
    });
    if (planes.rgb.isEmpty() || isEverywhereOpaque(premultiplied, scaledOpacity))
        return planes;
    planes.alpha = deflateRowBands(height, width, kPlaneCompressionLevel, [&](int row, unsigned char* target) {
        const QRgb* pixels = rowOf(premultiplied, row);
        for (int x = 0; x < width; ++x)
            target[x] = scaledAlpha(pixels[x], scaledOpacity);
    });
    if (planes.alpha.isEmpty())
        planes.rgb.clear();
    return planes;
}

} // namespace dorvalink::engine

#include "engine/stamp/stamp_png_encoder.h"

#include "engine/raster/banded_png.h"
#include "engine/raster/banded_zlib.h"
#include "engine/stamp/ink_plane_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dorvalink::engine {
namespace {

// The alpha plane is stored in the output PDF, so it gets zlib's default level (previews' PNGs are thrown
// away and take the banded PNG's fast one). The colour plane is the ink alone: the fastest level packs
// such a plane as tightly as any other, and the default level would spend most of a stamp's time on it.
constexpr int kAlphaCompressionLevel = 6;
constexpr int kColourCompressionLevel = 1;

// A pixel's coverage scaled by opacity / 65536: its alpha in the stamp.
unsigned char stampAlpha(QRgb pixel, unsigned opacity) { return uchar((qAlpha(pixel) * opacity + 32768) >> 16); }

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
            if (stampAlpha(pixels[x], opacity) != 255)
                return false;
    }
    return true;
}

// The colour plane: every pixel is the ink, so the plane depends only on the size and the ink.
QByteArray deflateInkPlane(int width, int height, QColor ink)
{
    QByteArray inkRow(qsizetype(width) * 3, Qt::Uninitialized);
    for (qsizetype x = 0; x < width; ++x) {
        inkRow[3 * x] = char(ink.red());
        inkRow[3 * x + 1] = char(ink.green());
        inkRow[3 * x + 2] = char(ink.blue());
    }
    return deflateRowBands(height, inkRow.size(), kColourCompressionLevel, [&inkRow](int, unsigned char* target) {
        std::memcpy(target, inkRow.constData(), size_t(inkRow.size()));
    });
}

bool isUsable(const QImage& painted)
{
    return !painted.isNull() && painted.format() == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

QByteArray encodeStampPng(const QImage& painted, QColor ink, double opacity)
{
    if (!isUsable(painted))
        return {};
    const unsigned scaledOpacity = scaledOpacityOf(opacity);
    const int width = painted.width();
    return encodeBandedPng(width, painted.height(), PngColorType::rgba, [&](int row, unsigned char* target) {
        const QRgb* pixels = rowOf(painted, row);
        for (int x = 0; x < width; ++x, target += 4) {
            target[0] = uchar(ink.red());
            target[1] = uchar(ink.green());
            target[2] = uchar(ink.blue());
            target[3] = stampAlpha(pixels[x], scaledOpacity);
        }
    });
}

StampPlanes encodeStampPlanes(const QImage& painted, QColor ink, double opacity)
{
    if (!isUsable(painted))
        return {};
    const unsigned scaledOpacity = scaledOpacityOf(opacity);
    const int width = painted.width();
    const int height = painted.height();
    StampPlanes planes;
    planes.pixelWidth = width;
    planes.pixelHeight = height;
    const InkPlaneKey inkPlane{width, height, ink.rgb()};
    planes.rgb = sharedInkPlaneCache().bytesFor(inkPlane, [&] { return deflateInkPlane(width, height, ink); });
    if (planes.rgb.isEmpty() || isEverywhereOpaque(painted, scaledOpacity))
        return planes;
    planes.alpha = deflateRowBands(height, width, kAlphaCompressionLevel, [&](int row, unsigned char* target) {
        const QRgb* pixels = rowOf(painted, row);
        for (int x = 0; x < width; ++x)
            target[x] = stampAlpha(pixels[x], scaledOpacity);
    });
    if (planes.alpha.isEmpty())
        planes.rgb.clear();
    return planes;
}

} // namespace dorvalink::engine

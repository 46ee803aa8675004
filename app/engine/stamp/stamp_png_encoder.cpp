#include "engine/stamp/stamp_png_encoder.h"

#include "engine/raster/banded_png.h"

#include "parallel_deflate.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

unsigned scaledOpacityOf(double opacity)
{
    return unsigned(std::lround(std::clamp(opacity, 0.0, 1.0) * 65536.0));
}

QByteArray deflated(const std::vector<unsigned char>& samples)
{
    QByteArray out;
    folioforge::zlibCompressInto(samples.data(), samples.size(), [&out](std::size_t size) {
        out.resize(qsizetype(size));
        return reinterpret_cast<std::uint8_t*>(out.data());
    });
    return out;
}

} // namespace

QByteArray encodeStampPng(const QImage& premultiplied, double opacity)
{
    if (premultiplied.isNull() || premultiplied.format() != QImage::Format_ARGB32_Premultiplied)
        return {};
    const unsigned scaledOpacity = scaledOpacityOf(opacity);
    return encodeBandedPng(premultiplied.width(), premultiplied.height(), PngColorType::rgba,
                           [&](int row, unsigned char* target) {
                               writeStampRow(reinterpret_cast<const QRgb*>(premultiplied.constScanLine(row)),
                                             premultiplied.width(), scaledOpacity, target);
                           });
}

StampPlanes encodeStampPlanes(const QImage& premultiplied, double opacity)
{
    if (premultiplied.isNull() || premultiplied.format() != QImage::Format_ARGB32_Premultiplied)
        return {};
    const unsigned scaledOpacity = scaledOpacityOf(opacity);
    const int width = premultiplied.width();
    const int height = premultiplied.height();
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    std::vector<unsigned char> rgb(pixels * 3);
    std::vector<unsigned char> alpha(pixels);
    std::vector<unsigned char> row(std::size_t(width) * 4);
    bool translucent = false;
    for (int y = 0; y < height; ++y) {
        writeStampRow(reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y)), width, scaledOpacity, row.data());
        unsigned char* colour = rgb.data() + std::size_t(y) * std::size_t(width) * 3;
        unsigned char* cover = alpha.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x) {
            colour[3 * x] = row[4 * x];
            colour[3 * x + 1] = row[4 * x + 1];
            colour[3 * x + 2] = row[4 * x + 2];
            cover[x] = row[4 * x + 3];
            translucent = translucent || cover[x] != 255;
        }
    }
    StampPlanes planes;
    planes.pixelWidth = width;
    planes.pixelHeight = height;
    planes.rgb = deflated(rgb);
    rgb = {};
    if (translucent)
        planes.alpha = deflated(alpha);
    return planes;
}

} // namespace dorvalink::engine

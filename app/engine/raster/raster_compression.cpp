/*
 * Drops alpha and reorders BGRA to RGB inside the row callback of deflateRowBands, testing opacity
 * in the same pass over the pixels.
 */
#include "engine/raster/raster_compression.h"

#include "common/errors.h"
#include "engine/raster/banded_zlib.h"

#include <atomic>

namespace dorvalink::engine {
namespace {

constexpr int kCompressionLevel = 6;

} // namespace

QByteArray convertAndCompressRaster(const QByteArray& bgra, int width, int height)
{
    if (width <= 0 || height <= 0 || bgra.size() != qsizetype(width) * height * 4)
        throw StateError(QStringLiteral("Invalid raster buffer"));
    const auto* pixels = reinterpret_cast<const uchar*>(bgra.constData());
    // Shared by the worker threads. It only ever goes from true to false and is read after the
    // blocking call has returned, so relaxed stores are enough.
    std::atomic<bool> opaque = true;
    const QByteArray compressed =
        deflateRowBands(height, qsizetype(width) * 3, kCompressionLevel, [&](int row, unsigned char* target) {
            const uchar* pixel = pixels + qsizetype(row) * width * 4;
            bool rowOpaque = true;
            for (int x = 0; x < width; ++x, pixel += 4, target += 3) {
                // Gathered per row, so the shared flag is written at most once a row. Pixel bytes
                // 10, 20, 30, 255 come out as 30, 20, 10.
                rowOpaque &= pixel[3] == 255;
                target[0] = pixel[2];
                target[1] = pixel[1];
                target[2] = pixel[0];
            }
            if (!rowOpaque)
                opaque.store(false, std::memory_order_relaxed);
        });
    // Tested before the empty result, so a page that is not opaque reports that even if
    // compression failed too.
    if (!opaque)
        throw StateError(QStringLiteral("Raster page is not opaque"));
    if (compressed.isEmpty())
        throw StateError(QStringLiteral("Raster page could not be compressed"));
    return compressed;
}

} // namespace dorvalink::engine

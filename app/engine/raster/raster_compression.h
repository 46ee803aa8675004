#pragma once

#include <QByteArray>

namespace dorvalink::engine {

// Turns a BGRA page bitmap (4 bytes a pixel, every alpha 255) into the RGB bytes of an image XObject and
// compresses them as one zlib stream (level 6, 15-bit window). The conversion and the deflate are split
// over worker threads; the result is still a single standard zlib stream. Runs on a background thread.
// Errors: StateError "Invalid raster buffer" when the buffer is not 4 × pixelCount bytes, "Raster page is
// not opaque" when a pixel is not fully opaque.
QByteArray convertAndCompressRaster(const QByteArray& bgra, qint64 pixelCount);

// The same compression for any bytes: one zlib stream at level 6, made of chunks deflated in parallel.
QByteArray parallelZlibCompress(const QByteArray& data);

} // namespace dorvalink::engine

#pragma once

#include <QByteArray>

namespace dorvalink::engine {

// Turns a BGRA page bitmap (width × height pixels of 4 bytes, rows without gaps, every alpha 255) into the
// RGB bytes of an image XObject, compressed as one zlib stream at level 6. Bands of rows are converted and
// deflated side by side on worker threads (`deflateRowBands`), each band in a buffer of its own, so no
// page-sized RGB copy is ever made. Runs on a background thread.
// Errors: StateError "Invalid raster buffer" when the buffer is not 4 × width × height bytes, "Raster page is
// not opaque" when a pixel is not fully opaque, "Raster page could not be compressed" when zlib fails.
QByteArray convertAndCompressRaster(const QByteArray& bgra, int width, int height);

} // namespace dorvalink::engine

#pragma once

#include "engine/raster/banded_zlib.h"

#include <QByteArray>

namespace dorvalink::engine {

enum class PngColorType { rgb, rgba };

// Fills one scan line of 8-bit samples (3 or 4 bytes a pixel, no filter byte) for row `row`.
using PngRowWriter = RowWriter;

// Encodes a PNG whose image data is one zlib stream built from bands of 64 rows, each filled and
// deflated on a worker thread (no filtering, fast compression). Meant for pictures that are made, shown
// and thrown away, where speed matters more than size. The band size is fixed, so the same rows always
// give the same bytes. Empty on failure or for an empty image.
QByteArray encodeBandedPng(int width, int height, PngColorType colorType, const PngRowWriter& writeRow);

} // namespace dorvalink::engine

#pragma once

#include "engine/stamp/stamp_image.h"

#include <QByteArray>
#include <QImage>

namespace dorvalink::engine {

// Encodes a premultiplied ARGB image as an 8-bit RGBA PNG with every alpha scaled by `opacity`. The text
// is painted opaque and made transparent here, as one layer, so glyphs that overlap (and the stroke of
// synthesised bold over its glyph) show no darker seams. Built for stamp images, which are mostly
// transparent and of one ink colour: fast zlib settings keep a large stamp well under the time of the
// toolkit's general PNG writer. The same pixels always give the same bytes. Empty on failure.
QByteArray encodeStampPng(const QImage& premultiplied, double opacity);

// The same pixels as encodeStampPng decodes to, as the engine's image planes: deflated colour samples, and
// deflated alpha samples unless every pixel is opaque. Empty planes on failure.
StampPlanes encodeStampPlanes(const QImage& premultiplied, double opacity);

} // namespace dorvalink::engine

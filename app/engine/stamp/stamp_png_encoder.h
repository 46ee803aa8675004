#pragma once

#include "engine/stamp/stamp_image.h"

#include <QByteArray>
#include <QColor>
#include <QImage>

namespace dorvalink::engine {

// The stamp is one ink colour: the text is painted opaque in `ink` into a premultiplied ARGB image, whose
// alpha is then each pixel's coverage, and made transparent here as one layer, so glyphs that overlap (and
// the stroke of synthesised bold over its glyph) show no darker seams. Every pixel carries the ink itself,
// also where the coverage is partial or none (nothing is divided back out of premultiplied values, so the
// edges keep their true colour), and its coverage scaled by `opacity` as its alpha.

// The stamp as an 8-bit RGBA PNG. Built for stamp images, which are mostly transparent: fast zlib settings
// keep a large stamp well under the time of the toolkit's general PNG writer. The same pixels always give
// the same bytes. Empty on failure.
QByteArray encodeStampPng(const QImage& painted, QColor ink, double opacity);

// The same pixels as encodeStampPng decodes to, as the engine's image planes: deflated colour samples, and
// deflated alpha samples unless every pixel is opaque. Empty planes on failure.
StampPlanes encodeStampPlanes(const QImage& painted, QColor ink, double opacity);

} // namespace dorvalink::engine

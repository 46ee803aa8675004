#pragma once

// Lays a watermark text out as glyph outlines: lines split at line breaks, each run shaped with its own
// font, a line height of 1.35 times the font size, lines aligned within the widest one. Bold and italic
// are drawn from the font when it has them and synthesised otherwise.

#include "engine/stamp/stamp_image_style.h"
#include "engine/stamp/stamp_text_runs.h"

#include <QList>
#include <QPainterPath>
#include <QRectF>

#include <memory>

namespace dorvalink::engine {

class StampFont;
class SystemDefaultStampFonts;

inline constexpr double kStampLineHeightFactor = 1.35;

// The fonts of the three run roles. Primary and fallback are present exactly when the recipe gave their
// bytes; the system default chain draws runs of no font file.
struct StampFontSet {
    std::shared_ptr<StampFont> primary;
    std::shared_ptr<StampFont> fallback;
    std::shared_ptr<const SystemDefaultStampFonts> systemDefault;
};

struct StampGlyphShape {
    QPainterPath outline;     // in points, placed in the text box
    double emboldenWidth = 0; // width of the extra stroke of synthesised bold, 0 for none
};

struct StampLayout {
    double width = 0;  // tw: the widest line, in points
    double height = 0; // th: the number of lines times the line height
    QList<StampGlyphShape> glyphs;
    QList<QRectF> underlines;
};

// Width of the stroke that thickens a regular face into synthesised bold at the given size.
double syntheticBoldStrokeWidth(double fontSize);

StampLayout layoutStampText(const QList<StampTextRun>& runs, const StampFontSet& fonts, const StampImageStyle& style);

} // namespace dorvalink::engine

/*
 * Places the glyph outlines of a watermark in an unrotated text box, in points, with y growing
 * downwards. splitLines turns the runs into lines that carry a font for each UTF-16 unit, and
 * shapeLine shapes each stretch of equal font and adds up the advances. layoutStampText shapes all
 * lines before placing any, because alignment needs the widest one. The fonts must include a
 * primary or the system default chain, since the line metrics come from one of them.
 */
#include "engine/stamp/stamp_layout.h"

#include "engine/stamp/stamp_font.h"
#include "engine/stamp/system_default_stamp_fonts.h"

#include <QTransform>

#include <algorithm>
#include <vector>

namespace dorvalink::engine {
namespace {

// Slant of synthesised italic (about 12 degrees), the usual oblique of font renderers.
constexpr double kSyntheticItalicSlant = 0.21;

// Equality of two of these decides where shapeLine ends a stretch.
struct DrawFont {
    StampFontChoice choice;
    bool operator==(const DrawFont&) const = default;
};

// One line of text as it is shaped: the characters to draw and, per UTF-16 unit, the font drawing it.
struct LineText {
    QString text;
    // Must stay as long as text, because shapeLine uses the same index for both.
    std::vector<DrawFont> fonts;
};

bool isLineBreak(char32_t codePoint) { return codePoint == U'\n' || codePoint == U'\r' || codePoint == 0x2028 || codePoint == 0x2029; }

// A primary or fallback role whose file is absent falls through to the system default chain, which
// must then be loaded. A file without a face for the character gives a negative index, raised to 0
// so that its first face draws it.
StampFontChoice chooseFont(const StampFontSet& fonts, StampFontRole role, char32_t codePoint, bool bold)
{
    const std::shared_ptr<StampFont>& file = role == StampFontRole::primary ? fonts.primary : fonts.fallback;
    if (role == StampFontRole::systemDefault || !file)
        return fonts.systemDefault->choose(codePoint, bold);
    return {file.get(), std::max(0, file->faceFor(codePoint))};
}

std::vector<LineText> splitLines(const QList<StampTextRun>& runs, const StampFontSet& fonts, bool bold)
{
    // Starting with one line means an empty text still has the height of one line, and a trailing
    // break adds an empty line.
    std::vector<LineText> lines(1);
    // Kept across runs, so a carriage return ending one run and a line feed starting the next
    // count as one break: "a\r\nb" makes two lines, "a\n\nb" three.
    bool afterCarriageReturn = false;
    for (const StampTextRun& run : runs) {
        forEachCodePoint(run.text, [&](char32_t codePoint, qsizetype index, qsizetype length) {
            const bool crlf = afterCarriageReturn && codePoint == U'\n';
            afterCarriageReturn = codePoint == U'\r';
            if (isLineBreak(codePoint)) {
                if (!crlf)
                    lines.emplace_back();
                return true;
            }
            // A tab shows as a space; other controls take no space.
            const bool tab = codePoint == U'\t';
            if (!tab && !isPrintableCodePoint(codePoint))
                return true;
            const QStringView drawn = tab ? QStringView(u" ") : QStringView(run.text).mid(index, length);
            const DrawFont font{chooseFont(fonts, run.role, tab ? U' ' : codePoint, bold)};
            lines.back().text += drawn;
            // A character outside the basic plane takes two UTF-16 units and so adds two entries,
            // keeping fonts and text in step.
            lines.back().fonts.insert(lines.back().fonts.end(), size_t(drawn.size()), font);
            return true;
        });
    }
    return lines;
}

struct PlacedGlyph {
    StampFont* font;
    int face;
    unsigned glyph;
    double x;     // from the line start, in points
    double scale; // points per font unit
    double yOffset;
    bool emboldened;
    bool slanted;
};

struct ShapedLine {
    std::vector<PlacedGlyph> glyphs;
    double width = 0;
};

ShapedLine shapeLine(const LineText& line, const StampImageStyle& style)
{
    ShapedLine shaped;
    qsizetype start = 0;
    while (start < line.text.size()) {
        // Extends the stretch while the font and face stay the same, even across a run boundary.
        qsizetype end = start + 1;
        while (end < line.text.size() && line.fonts[size_t(end)] == line.fonts[size_t(start)])
            ++end;
        const StampFontChoice choice = line.fonts[size_t(start)].choice;
        const FaceMetrics& metrics = choice.font->metrics(choice.face);
        const double scale = style.fontSize / metrics.unitsPerEm;
        for (const ShapedGlyph& glyph : choice.font->shape(choice.face, line.text, start, end - start)) {
            // The pen position is the width so far, read before this glyph's advance is added.
            // Bold and slant are synthesised only where the chosen face lacks them, so one line
            // can mix real and synthesised glyphs.
            shaped.glyphs.push_back({choice.font, choice.face, glyph.glyph, shaped.width + glyph.xOffset * scale, scale,
                                     glyph.yOffset * scale, style.bold && !metrics.bold, style.italic && !metrics.italic});
            shaped.width += glyph.xAdvance * scale;
        }
        start = end;
    }
    return shaped;
}

double alignedStart(data::WatermarkTextAlignment alignment, double boxWidth, double lineWidth)
{
    switch (alignment) {
    case data::WatermarkTextAlignment::left: return 0;
    case data::WatermarkTextAlignment::right: return boxWidth - lineWidth;
    case data::WatermarkTextAlignment::center: break;
    }
    return (boxWidth - lineWidth) / 2;
}

} // namespace

// Between 9 and 36 pt the share moves linearly: at 22.5 pt t is 0.5, the share is 7/192 and the
// stroke about 0.82 pt.
double syntheticBoldStrokeWidth(double fontSize)
{
    // A thicker share of small sizes, as font renderers do: 1/24 of the size at 9 pt, 1/32 from 36 pt.
    const double t = std::clamp((fontSize - 9.0) / (36.0 - 9.0), 0.0, 1.0);
    return fontSize * ((1.0 / 24.0) + t * ((1.0 / 32.0) - (1.0 / 24.0)));
}

StampLayout layoutStampText(const QList<StampTextRun>& runs, const StampFontSet& fonts, const StampImageStyle& style)
{
    // One font sets the metrics for the whole stamp, so line spacing and underlines stay even when
    // other fonts draw some of the text.
    const StampFontChoice metricsChoice =
        fonts.primary ? StampFontChoice{fonts.primary.get(), 0} : fonts.systemDefault->metricsFont();
    const FaceMetrics& metrics = metricsChoice.font->metrics(metricsChoice.face);
    // At 40 pt a line is 54 pt high. The descender is negative, so with 800 and -200 the baseline
    // lies 54 × 800 / 1000 = 43.2 pt below the line's top.
    const double lineHeight = kStampLineHeightFactor * style.fontSize;
    // The line height is shared out above and below the baseline in the font's own proportion.
    const double baselineInLine = lineHeight * metrics.ascender / (metrics.ascender - metrics.descender);
    const double metricsScale = style.fontSize / metrics.unitsPerEm;

    std::vector<ShapedLine> lines;
    for (const LineText& line : splitLines(runs, fonts, style.bold))
        lines.push_back(shapeLine(line, style));

    StampLayout layout;
    for (const ShapedLine& line : lines)
        layout.width = std::max(layout.width, line.width);
    layout.height = double(lines.size()) * lineHeight;

    const double boldWidth = syntheticBoldStrokeWidth(style.fontSize);
    for (size_t index = 0; index < lines.size(); ++index) {
        const ShapedLine& line = lines[index];
        const double lineStart = alignedStart(style.alignment, layout.width, line.width);
        const double baseline = double(index) * lineHeight + baselineInLine;
        for (const PlacedGlyph& glyph : line.glyphs) {
            const QPainterPath& outline = glyph.font->glyphPath(glyph.face, glyph.glyph);
            // A glyph without an outline, such as a space, draws nothing, but its advance already
            // counts in the later positions.
            if (outline.isEmpty())
                continue;
            // QTransform products apply from left to right: slant about the baseline in font
            // units, scale to points, then move into place. With the slant, a point at y = -500
            // shifts 105 units to the right. Moving first would make the shift depend on the
            // line's position.
            QTransform transform = QTransform(1, 0, glyph.slanted ? -kSyntheticItalicSlant : 0, 1, 0, 0)
                * QTransform::fromScale(glyph.scale, glyph.scale)
                * QTransform::fromTranslate(lineStart + glyph.x, baseline - glyph.yOffset);
            // The outline itself stays regular; only the stroke width is recorded, for the painter
            // to add.
            layout.glyphs.append({transform.map(outline), glyph.emboldened ? boldWidth : 0});
        }
        if (style.underline && line.width > 0) {
            const double thickness = metrics.underlineThickness * metricsScale;
            // The offset is negative below the baseline and marks the middle of the stroke. With
            // 1000 units per em, offset -100 and thickness 50, at 40 pt the bar is 2 pt thick and
            // its top lies 3 pt below the baseline.
            layout.underlines.append(QRectF(lineStart, baseline - metrics.underlineOffset * metricsScale - thickness / 2,
                                            line.width, thickness));
        }
    }
    return layout;
}

} // namespace dorvalink::engine

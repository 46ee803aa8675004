/*
 * Covers the two steps before a stamp is painted, and one failure of the painting itself. Layout
 * turns text runs and fonts into glyph outlines and underlines, measured in points from the top
 * left. The canvas step adds a margin to that text box, rotates it and picks a pixel scale that
 * keeps the bitmap within a memory budget. The layout tests share fonts loaded once per suite,
 * while the canvas tests need no fonts and pass in box sizes directly.
 */
#include "engine/stamp/stamp_canvas.h"
#include "engine/stamp/stamp_font.h"
#include "engine/stamp/stamp_layout.h"
#include "engine/stamp/system_default_stamp_fonts.h"

#include "common/errors.h"
#include "engine/pdf_errors.h"
#include "localization/korean_translation.h"
#include "installed_fonts.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dorvalink;
using namespace dorvalink::engine;
using namespace dorvalink::test;

namespace {

class StampLayoutTest : public ::testing::Test {
protected:
    // Loaded once for the whole suite and then shared by its tests, which must therefore not
    // change the fonts.
    static void SetUpTestSuite()
    {
        s_dejaVu = StampFont::load(installedFontBytes(kDejaVuSansPath), QStringLiteral("Dorvalink_test"));
        s_systemDefault = SystemDefaultStampFonts::load(systemDefaultFontFiles());
    }
    // Releases the fonts at the end of the suite instead of leaving them to static destruction at
    // exit.
    static void TearDownTestSuite()
    {
        s_dejaVu.reset();
        s_systemDefault.reset();
    }

    // The primary font is set only for the primary role, so a system default layout cannot draw on
    // DejaVu by mistake. The whole text becomes one run.
    static StampLayout layOut(const QString& text, const StampImageStyle& style, StampFontRole role = StampFontRole::primary)
    {
        StampFontSet fonts;
        if (role == StampFontRole::primary)
            fonts.primary = s_dejaVu;
        fonts.systemDefault = s_systemDefault;
        return layoutStampText({{text, role}}, fonts, style);
    }

    // Picks glyphs by the centre of their box, so a glyph that sticks out of the band is still
    // included and its overhang shows in the result. With no match the rectangle is null.
    static QRectF inkOfLine(const StampLayout& layout, double top, double bottom)
    {
        QRectF ink;
        for (const StampGlyphShape& glyph : layout.glyphs) {
            const QRectF box = glyph.outline.boundingRect();
            if (box.center().y() > top && box.center().y() < bottom)
                ink = ink.united(box);
        }
        return ink;
    }

    static inline std::shared_ptr<StampFont> s_dejaVu;
    static inline std::shared_ptr<const SystemDefaultStampFonts> s_systemDefault;
};

} // namespace

TEST_F(StampLayoutTest, LinesAreOneAndAThirdFontSizesHighAndAsWideAsTheWidest)
{
    StampImageStyle style;
    style.fontSize = 40;
    const StampLayout one = layOut(QStringLiteral("WWWW"), style);
    // "\r\n" must count as one break: a stray line would make the height 4 * 54 instead of 3 * 54.
    const StampLayout three = layOut(QStringLiteral("WWWW\nWW\r\nW"), style);
    // 54 is 1.35 times the font size of 40.
    EXPECT_DOUBLE_EQ(one.height, 54.0);
    EXPECT_DOUBLE_EQ(three.height, 3 * 54.0);
    EXPECT_DOUBLE_EQ(three.width, one.width);
    EXPECT_GT(one.width, 4 * 0.9 * 40); // DejaVu's W is about one em wide
    EXPECT_LT(one.width, 4 * 1.1 * 40);

    const StampLayout empty = layOut(QString(), style);
    EXPECT_DOUBLE_EQ(empty.width, 0);
    // Empty text still takes up one line, though it has no width and no glyphs.
    EXPECT_DOUBLE_EQ(empty.height, 54.0);
    EXPECT_TRUE(empty.glyphs.isEmpty());

    // Every glyph of a line sits within that line's band.
    const QRectF secondLine = inkOfLine(three, 54, 108);
    EXPECT_GE(secondLine.top(), 54 - 1);
    EXPECT_LE(secondLine.bottom(), 108 + 1);
}

TEST_F(StampLayoutTest, AlignmentPlacesShorterLinesWithinTheWidest)
{
    struct Case {
        data::WatermarkTextAlignment alignment;
        double expectedLeftShare; // where the short line's ink begins, as a share of the free width
    };
    for (const Case c : {Case{data::WatermarkTextAlignment::left, 0.0}, Case{data::WatermarkTextAlignment::center, 0.5}, Case{data::WatermarkTextAlignment::right, 1.0}}) {
        StampImageStyle style;
        style.alignment = c.alignment;
        // The underline spans the full width of its line, so it gives exact edges where glyph ink
        // would be off by the side bearings.
        style.underline = true;
        const StampLayout layout = layOut(QStringLiteral("MMMMMMMM\nMM"), style);
        ASSERT_EQ(layout.underlines.size(), 2);
        const QRectF shortLine = layout.underlines[1];
        // The free width is what the short line leaves over: in a layout 200 wide, a line of 50
        // starts at 0, 75 or 150.
        EXPECT_NEAR(shortLine.left(), c.expectedLeftShare * (layout.width - shortLine.width()), 1e-6)
            << data::watermarkTextAlignmentName(c.alignment).toStdString();
        EXPECT_NEAR(layout.underlines[0].width(), layout.width, 1e-6);
        // The underline lies just under the baseline of its line.
        EXPECT_GT(shortLine.top(), 54 + 0.6 * 54);
        EXPECT_LT(shortLine.bottom(), 108);
    }
}

TEST_F(StampLayoutTest, SyntheticStylesApplyOnlyWhereTheFaceLacksThem)
{
    StampImageStyle style;
    style.bold = true;
    style.italic = true;
    const StampLayout synthetic = layOut(QStringLiteral("I"), style);
    ASSERT_EQ(synthetic.glyphs.size(), 1);
    // 40 is the default font size of the style, which this test leaves alone.
    EXPECT_DOUBLE_EQ(synthetic.glyphs[0].emboldenWidth, syntheticBoldStrokeWidth(40));
    // Slanted: the top of the I leans to the right of its foot.
    const StampLayout upright = layOut(QStringLiteral("I"), StampImageStyle{});
    EXPECT_GT(synthetic.glyphs[0].outline.boundingRect().width(), upright.glyphs[0].outline.boundingRect().width() + 5);

    // The system default chain has real bold files: no synthetic stroke.
    StampImageStyle boldOnly;
    boldOnly.bold = true;
    // The loop binds to a member of the returned layout, which keeps that temporary alive until
    // the loop ends. An accessor returning a reference would not do so.
    for (const StampGlyphShape& glyph : layOut(QStringLiteral("B 굵"), boldOnly, StampFontRole::systemDefault).glyphs)
        EXPECT_EQ(glyph.emboldenWidth, 0);
}

TEST_F(StampLayoutTest, SystemDefaultChainDrawsEveryScriptWithRealGlyphs)
{
    // Glyph 0 (.notdef) would still give an outline; a missing glyph shows as a box of one size. Real
    // glyphs of different characters give different outlines.
    const StampLayout layout = layOut(QStringLiteral("대외비社外秘机密ひらがなÅ"), StampImageStyle{}, StampFontRole::systemDefault);
    // One glyph for each of the 13 characters, so none was dropped or split.
    ASSERT_EQ(layout.glyphs.size(), 13);
    for (int i = 1; i < layout.glyphs.size(); ++i) {
        // Both outlines are moved to the origin first, because their places in the line would make
        // even two identical boxes differ.
        const QPainterPath previous = layout.glyphs[i - 1].outline.translated(-layout.glyphs[i - 1].outline.boundingRect().topLeft());
        const QPainterPath current = layout.glyphs[i].outline.translated(-layout.glyphs[i].outline.boundingRect().topLeft());
        EXPECT_NE(previous, current) << i;
    }
}

TEST(StampCanvasTest, RotatedBoundsAndPixelScale)
{
    StampImageStyle style;
    style.rotationDegrees = 0;
    const StampCanvas flat = stampCanvasFor(100, 54, style);
    // A margin of 8 points on each side makes 100 by 54 into 116 by 70, and three pixels per point
    // give 348 by 210.
    EXPECT_DOUBLE_EQ(flat.width, 116);
    EXPECT_DOUBLE_EQ(flat.height, 70);
    EXPECT_EQ(flat.pixelWidth, 348);
    EXPECT_EQ(flat.pixelHeight, 210);

    style.rotationDegrees = 90;
    const StampCanvas turned = stampCanvasFor(100, 54, style);
    // A quarter turn swaps the sides. The tolerance is needed as the cosine of 90 degrees is not
    // exactly zero in floating point.
    EXPECT_NEAR(turned.width, 70, 1e-9);
    EXPECT_NEAR(turned.height, 116, 1e-9);

    style.rotationDegrees = -45;
    const StampCanvas diagonal = stampCanvasFor(100, 54, style);
    // At 45 degrees both sides add to each extent: 186 * 0.7071 is about 131.5 either way.
    EXPECT_NEAR(diagonal.width, (116 + 70) * std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(diagonal.height, diagonal.width, 1e-9);

    style.rotationDegrees = 0;
    // -20 + 16 leaves -4, which is raised to 1 point and so to 3 pixels.
    const StampCanvas empty = stampCanvasFor(-20, -20, style);
    EXPECT_DOUBLE_EQ(empty.width, 1);
    EXPECT_EQ(empty.pixelWidth, 3);

    style.rasterizePages = true;
    style.rasterDpi = 150;
    // 150 / 72 is about 2.08, below the usual 3, so 3 is kept. 300 / 72 is about 4.17 and replaces
    // it.
    EXPECT_DOUBLE_EQ(stampCanvasFor(100, 54, style).pixelScale, 3);
    style.rasterDpi = 300;
    const StampCanvas fine = stampCanvasFor(100, 54, style);
    EXPECT_DOUBLE_EQ(fine.pixelScale, 300.0 / 72.0);
    EXPECT_EQ(fine.pixelWidth, std::int64_t(std::ceil(116 * 300.0 / 72.0)));
}

TEST(StampCanvasTest, PixelLimitBoundary)
{
    // 11,779,789 pixels is the largest bitmap whose rendering memory fits the budget.
    EXPECT_TRUE(stampBitmapFitsBudget(11'779'789, 1));
    EXPECT_FALSE(stampBitmapFitsBudget(11'779'790, 1));
    EXPECT_TRUE(stampBitmapFitsBudget(3433, 3431));   // 11,778,623
    EXPECT_FALSE(stampBitmapFitsBudget(3433, 3432));  // 11,782,056
    // A side of zero is refused, although its product would be far below the limit.
    EXPECT_FALSE(stampBitmapFitsBudget(0, 10));
    EXPECT_FALSE(stampBitmapFitsBudget(40'000'001, 1));

}

TEST(StampCanvasTest, LargeStampsAreDrawnAtALowerPixelScaleAndOnlyShapelessOnesRefused)
{
    StampImageStyle style;
    style.rotationDegrees = -45;
    struct Case {
        double textWidth;
        double pixelScale; // 0: lowered below 3
    };
    // Text boxes of one line at 40 points: short, 69, 500 and 10,000 characters, and a very long line.
    for (const Case c : {Case{300, 3}, Case{1650, 0}, Case{12'000, 0}, Case{240'000, 0}, Case{2'000'000, 0}}) {
        SCOPED_TRACE(c.textWidth);
        const StampCanvas canvas = stampCanvasFor(c.textWidth, 54, style);
        EXPECT_TRUE(stampBitmapFitsBudget(canvas.pixelWidth, canvas.pixelHeight));
        if (c.pixelScale > 0) {
            EXPECT_EQ(canvas.pixelScale, c.pixelScale);
        } else {
            EXPECT_LT(canvas.pixelScale, 3);
            // The largest scale that fits: a little more would not.
            EXPECT_FALSE(stampBitmapFitsBudget(std::int64_t(std::ceil(canvas.width * canvas.pixelScale * 1.001)),
                                               std::int64_t(std::ceil(canvas.height * canvas.pixelScale * 1.001))));
        }
        // The pixel size must follow from the lowered scale, or the drawing would not fill its
        // bitmap.
        EXPECT_EQ(canvas.pixelWidth, std::int64_t(std::ceil(canvas.width * canvas.pixelScale)));
    }

    // Refused only when even a bitmap one pixel high would pass the limits, or the size is not finite.
    style.rotationDegrees = 0;
    for (const double textWidth : {1e12, std::numeric_limits<double>::infinity()}) {
        try {
            stampCanvasFor(textWidth, 54, style);
            ADD_FAILURE() << "no limit failure for " << textWidth;
        } catch (const PdfLimitException& limit) {
            EXPECT_EQ(limit.reason(), PdfLimitReason::pagePixels);
        }
    }
}

TEST(StampCanvasTest, APaintFailureSaysWhatCouldNotBeMade)
{
    // A bitmap the toolkit cannot make (each row longer than it addresses): the message names its size.
    StampCanvas canvas;
    canvas.width = 200'000'000;
    canvas.pixelScale = 3;
    canvas.pixelWidth = 600'000'000;
    canvas.pixelHeight = 1;
    try {
        paintStampImage(StampLayout{}, StampImageStyle{}, canvas, StampImageForm::png);
        ADD_FAILURE() << "painted";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), "워터마크 이미지를 만들지 못했습니다: 600000000 × 1 픽셀 비트맵을 만들 메모리가 부족합니다.");
        // The translation has to carry the two numbers over from the Korean message, so a change
        // to its wording must be made in both places.
        EXPECT_EQ(shell::translateKoreanText(QLocale(QLocale::English), error.message()),
                  "Could not create the watermark image: not enough memory for a bitmap of 600000000 × 1 pixels.");
    }
}

/*
 * Sizes a stamp's bitmap and paints the laid-out text into it. stampCanvasFor turns the text size
 * and rotation into a bounding box in points and picks a pixel scale whose bitmap passes
 * stampBitmapFitsBudget. paintStampImage then needs that canvas together with the same style,
 * since the rotation is applied again while painting. The finished bitmap goes to the encoder as a
 * PNG or as separate planes, and an empty result becomes an error.
 */
#include "engine/stamp/stamp_canvas.h"

#include "common/errors.h"
#include "engine/pdf_errors.h"
#include "engine/pdf_memory_budget.h"
#include "engine/stamp/stamp_png_encoder.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

namespace dorvalink::engine {
namespace {

StateError bitmapNotMade(const StampCanvas& canvas)
{
    return StateError(QStringLiteral("워터마크 이미지를 만들지 못했습니다: %1 × %2 픽셀 비트맵을 만들 메모리가 부족합니다.")
                          .arg(canvas.pixelWidth)
                          .arg(canvas.pixelHeight));
}

StateError pngNotMade() { return StateError(QStringLiteral("워터마크 이미지를 만들지 못했습니다: PNG로 압축하지 못했습니다.")); }

} // namespace

bool stampBitmapFitsBudget(std::int64_t w, std::int64_t h)
{
    // Each side is held to the pixel limit before the two are multiplied, so an enormous side is
    // refused before it can overflow the product.
    if (w < 1 || h < 1 || w > kMaxBitmapPixels || h > kMaxBitmapPixels)
        return false;
    const std::int64_t n = w * h;
    if (n > kMaxBitmapPixels)
        return false;
    const std::int64_t rgb = 3 * n;
    // A bound on the encoded size, slightly above the raw RGB size. For 1000 × 1000 pixels rgb is
    // 3,000,000 and this is 3,000,000 + 732 + 183 + 0 + 13 = 3,000,928; the sum below then comes
    // to 18,050,432 bytes.
    const std::int64_t encoder = rgb + rgb / 4096 + rgb / 16384 + rgb / 33554432 + 13;
    return 8 * n + rgb + 2 * encoder + 1'048'576 <= kPdfMemoryBudget.maxPageRenderBytes;
}

namespace {

bool fitsAtScale(double width, double height, double scale)
{
    const double pixelWidth = std::ceil(width * scale);
    const double pixelHeight = std::ceil(height * scale);
    // Compared as reals first: a huge size must not overflow the integer conversion.
    return pixelWidth <= double(kMaxBitmapPixels) && pixelHeight <= double(kMaxBitmapPixels)
        && stampBitmapFitsBudget(std::int64_t(pixelWidth), std::int64_t(pixelHeight));
}

// The largest pixel scale up to `preferred` at which a bitmap of width × height points fits the budget. The
// stamp is shrunk onto the page anyway, so a long text keeps a fine printed resolution at a lower scale.
// None when it does not fit even with its shorter side one pixel long (beyond that it loses its shape).
std::optional<double> fittingPixelScale(double width, double height, double preferred)
{
    if (!std::isfinite(width) || !std::isfinite(height))
        return std::nullopt;
    if (fitsAtScale(width, height, preferred))
        return preferred;
    // At this scale the shorter side is one pixel: 2000 × 40 points give 1/40 = 0.025, about 50 ×
    // 1 pixels.
    const double smallest = 1.0 / std::min(width, height);
    if (!(smallest < preferred) || !fitsAtScale(width, height, smallest))
        return std::nullopt;
    double fits = smallest;
    double tooLarge = preferred;
    // Bisection between a scale that fits and one that does not. `fits` moves only to a scale that
    // passed the test, so the result is within the budget however far the search got.
    for (int step = 0; step < 64; ++step) {
        const double middle = (fits + tooLarge) / 2;
        (fitsAtScale(width, height, middle) ? fits : tooLarge) = middle;
    }
    return fits;
}

} // namespace

StampCanvas stampCanvasFor(double textWidth, double textHeight, const StampImageStyle& style)
{
    const double boxWidth = std::max(1.0, textWidth + 2 * kStampBoxMargin);
    const double boxHeight = std::max(1.0, textHeight + 2 * kStampBoxMargin);
    const double theta = style.rotationDegrees * std::numbers::pi / 180.0;
    // Absolute values make the bounding box right in every quadrant. A text of 100 × 20 points has
    // a box of 116 × 36; at 45° both sides become (116 + 36) × 0.7071, about 107.5, and at 90° the
    // sides swap to 36 × 116.
    const double c = std::fabs(std::cos(theta));
    const double s = std::fabs(std::sin(theta));
    StampCanvas canvas;
    canvas.width = std::max(1.0, boxWidth * c + boxHeight * s);
    canvas.height = std::max(1.0, boxWidth * s + boxHeight * c);
    const std::optional<double> scale = fittingPixelScale(canvas.width, canvas.height, stampPixelScale(style));
    if (!scale)
        throw PdfLimitException(PdfLimitReason::pagePixels);
    canvas.pixelScale = *scale;
    // Rounded up exactly as in fitsAtScale, so these are the dimensions that were checked against
    // the budget.
    canvas.pixelWidth = std::int64_t(std::ceil(canvas.width * canvas.pixelScale));
    canvas.pixelHeight = std::int64_t(std::ceil(canvas.height * canvas.pixelScale));
    return canvas;
}

StampImage paintStampImage(const StampLayout& layout, const StampImageStyle& style, const StampCanvas& canvas,
                           StampImageForm form)
{
    StampImage stamp{{}, {}, canvas.width, canvas.height};
    {
        if (canvas.pixelWidth > std::numeric_limits<int>::max() || canvas.pixelHeight > std::numeric_limits<int>::max())
            throw bitmapNotMade(canvas);
        QImage image(int(canvas.pixelWidth), int(canvas.pixelHeight), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            throw bitmapNotMade(canvas);
        // A new QImage has undefined pixels, so it must be cleared before painting.
        image.fill(Qt::transparent);
        // The ink is opaque and the opacity goes to the encoder instead; translucent ink would
        // build up where a glyph's fill and stroke, or neighbouring glyphs, overlap.
        const QColor ink(style.color.red(), style.color.green(), style.color.blue());
        {
            // The painter's scope closes before the encoder reads the image, which ends the
            // painting first.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            // Points pass through these calls from last to first: the layout's centre moves to the
            // origin, turns there, moves to the canvas centre, and is scaled to pixels.
            painter.scale(canvas.pixelScale, canvas.pixelScale);
            painter.translate(canvas.width / 2, canvas.height / 2);
            painter.rotate(style.rotationDegrees);
            painter.translate(-layout.width / 2, -layout.height / 2);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            for (const StampGlyphShape& glyph : layout.glyphs) {
                painter.fillPath(glyph.outline, ink);
                // The stroke is centred on the outline, so a width of 2 thickens each edge by 1
                // outward. Zero must be skipped, because Qt draws a pen of width 0 as a one-pixel
                // line.
                if (glyph.emboldenWidth > 0)
                    painter.strokePath(glyph.outline, QPen(ink, glyph.emboldenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            }
            for (const QRectF& underline : layout.underlines)
                painter.fillRect(underline, ink);
        }
        if (form == StampImageForm::png)
            stamp.pngBytes = encodeStampPng(image, ink, style.opacity);
        else
            stamp.planes = encodeStampPlanes(image, ink, style.opacity);
    }
    if (stamp.pngBytes.isEmpty() && stamp.planes.rgb.isEmpty())
        throw pngNotMade();
    return stamp;
}

} // namespace dorvalink::engine

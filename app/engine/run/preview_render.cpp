/*
 * Renders one PDF page to a bitmap that fits the preview bounds and compresses it to PNG on a
 * worker thread. The first-page entry point opens the document, derives the pixel size from the
 * page's points and hands both to the general page renderer. Cancellation is checked between the
 * slow steps and keeps its own exception type, while other failures after the open are wrapped
 * with the preview stage.
 */
#include "engine/run/preview_render.h"

#include "common/errors.h"
#include "engine/pdf_errors.h"
#include "engine/raster/banded_png.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace dorvalink::engine {
namespace {

constexpr double kMaxPreviewWidth = 1200;
constexpr double kMaxPreviewHeight = 1600;

// A rendered page is opaque (Format_ARGB32, every alpha 255): its PNG is RGB, read straight from the
// bitmap's rows. A preview is shown at once and thrown away, so fast compression beats a small file.
QByteArray encodePagePng(const QImage& page)
{
    const int width = page.width();
    return encodeBandedPng(width, page.height(), PngColorType::rgb, [&](int row, unsigned char* target) {
        const auto* pixels = reinterpret_cast<const QRgb*>(page.constScanLine(row));
        for (int x = 0; x < width; ++x, target += 3) {
            target[0] = uchar(qRed(pixels[x]));
            target[1] = uchar(qGreen(pixels[x]));
            target[2] = uchar(qBlue(pixels[x]));
        }
    });
}

} // namespace

QSize previewPixelSize(double widthPt, double heightPt)
{
    // The tighter side decides, which keeps the proportions: 600 × 400 points give min(2, 4) = 2,
    // so 1200 × 800 pixels. A 1 × 16000 page scales by 0.1, and its width of 0 after rounding down
    // is raised to 1.
    const double scale = std::min(kMaxPreviewWidth / widthPt, kMaxPreviewHeight / heightPt);
    return QSize(std::max(1, int(std::floor(widthPt * scale))), std::max(1, int(std::floor(heightPt * scale))));
}

QCoro::Task<PreviewImage> renderPdfPageToPng(std::shared_ptr<RenderDocument> document, int page, QSize pixels,
                                             CancellationCheck isCancelled)
{
    QImage bitmap;
    {
        // The inner block limits the poller to the render; it is gone before the encoding starts.
        RenderCancelPoller poller(isCancelled);
        throwIfCancelled(isCancelled);
        bitmap = co_await document->renderPage(page, pixels);
        poller.finish();
    }
    if (bitmap.isNull() || bitmap.size() != pixels)
        throw StateError(QStringLiteral("PDFium returned no bitmap or incorrect dimensions"));
    // The bitmap moves into the worker's closure, so the result below takes its size from the
    // requested pixels, which were checked to match.
    QFuture<QByteArray> encoding = QtConcurrent::run([image = std::move(bitmap)] { return encodePagePng(image); });
    const QByteArray png = co_await encoding;
    if (png.isEmpty())
        throw StateError(QStringLiteral("PDFium PNG encoding failed"));
    // A stop that came during encoding still discards the finished picture.
    throwIfCancelled(isCancelled);
    co_return PreviewImage{png, pixels.width(), pixels.height()};
}

QCoro::Task<PreviewImage> renderPreviewPage(QByteArray pdf, CancellationCheck isCancelled)
{
    throwIfCancelled(isCancelled);
    if (pdf.isEmpty())
        throw PdfStageException(pdf_stage::preview, QStringLiteral("PDF 데이터가 비어 있습니다."));
    // Stands outside the try block, so a failed open reaches the caller without the preview label.
    const std::shared_ptr<RenderDocument> document = co_await RenderDocument::open(std::move(pdf));
    try {
        throwIfCancelled(isCancelled);
        if (document->pageCount() < 1)
            throw StateError(QStringLiteral("The PDF has no pages"));
        const QSizeF points = document->pagePointSize(0);
        // Awaiting here, rather than handing the task back, keeps the render's failures inside
        // this try block.
        co_return co_await renderPdfPageToPng(document, 0, previewPixelSize(points.width(), points.height()),
                                              isCancelled);
    } catch (const JobCancelledException&) {
        throw;
    } catch (...) {
        throw PdfStageException(pdf_stage::preview, std::current_exception());
    }
}

} // namespace dorvalink::engine

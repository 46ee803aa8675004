#include "engine/run/page_rasterizer.h"

#include "common/async.h"
#include "common/errors.h"
#include "engine/pdf/raster_page_geometry.h"
#include "engine/pdf_editor.h"
#include "engine/pdf_errors.h"
#include "engine/raster/raster_compression.h"
#include "engine/render/render_document.h"
#include "engine/run/engine_handles.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <limits>

namespace dorvalink::engine {
namespace {

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b)
        return std::numeric_limits<std::int64_t>::max();
    return a + b;
}

std::int64_t pixelSide(double points, int dpi)
{
    const double pixels = std::ceil(points * dpi / 72.0);
    if (!std::isfinite(pixels) || pixels > double(kMaxBitmapPixels) + 1)
        return kMaxBitmapPixels + 1;
    return std::int64_t(pixels);
}

// The page as it is displayed: the crop box, turned when the page is rotated by a quarter.
std::pair<double, double> displayedSize(const PageGeometry& geometry)
{
    const double width = geometry.cropBox[2] - geometry.cropBox[0];
    const double height = geometry.cropBox[3] - geometry.cropBox[1];
    if (geometry.rotation == 90 || geometry.rotation == 270)
        return {height, width};
    return {width, height};
}

// Converts and compresses the bitmap's pixels on a background worker. The worker reads the bitmap's own
// memory (rows of a 32-bit image have no gaps), so the pixels are handed over without another copy, and
// the bitmap goes as soon as the worker is done with it.
QCoro::Task<QByteArray> compressOnWorker(QImage bitmap, std::int64_t pixelCount)
{
    QFuture<QByteArray> compressing = QtConcurrent::run([pixels = std::move(bitmap), pixelCount]() mutable {
        const QByteArray bgra =
            QByteArray::fromRawData(reinterpret_cast<const char*>(pixels.constBits()), qsizetype(pixels.sizeInBytes()));
        QByteArray result = convertAndCompressRaster(bgra, pixelCount);
        pixels = QImage();
        return result;
    });
    co_return co_await compressing;
}

} // namespace

RasterPixelSize rasterPixelSize(double widthPt, double heightPt, int dpi)
{
    return {pixelSide(widthPt, dpi), pixelSide(heightPt, dpi)};
}

std::int64_t renderMemoryEstimate(std::int64_t pixelCount)
{
    const std::int64_t rgb = 3 * pixelCount;
    return 17 * pixelCount + 2 * (rgb / 4096 + rgb / 16384 + rgb / 33554432) + 1'048'602;
}

void checkRasterPixelLimits(std::int64_t width, std::int64_t height, const PdfMemoryBudget& budget)
{
    const bool sidesFit = width >= 1 && height >= 1 && width <= kMaxBitmapPixels && height <= kMaxBitmapPixels;
    if (!sidesFit || width * height > kMaxBitmapPixels || renderMemoryEstimate(width * height) > budget.maxPageRenderBytes)
        throw PdfLimitException(PdfLimitReason::pagePixels);
}

QCoro::Task<QByteArray> normalizePdfForRaster(PdfStampEngine engine, QByteArray pdf)
{
    PdfEngineClient& client = engine.engineClient();
    PdfEditorPtr editor = co_await openPdfEditor(client, std::make_shared<BytesDataSource>(std::move(pdf)), std::nullopt);
    std::exception_ptr failure;
    QByteArray normalised;
    try {
        auto sink = std::make_shared<BoundedBytesSink>(engine.budget.maxPdfBytes);
        EditorSaveOptions options;
        options.compress = false;
        options.garbageCollect = true;
        options.withoutSourceEncryption = true;
        options.flattenFormFields = true;
        co_await savePdfEditor(client, editor, sink, options);
        normalised = sink->takeSinkBytes();
    } catch (...) {
        failure = std::current_exception();
    }
    co_await disposeEditorOnExit(client, editor, failure);
    co_return normalised;
}

QCoro::Task<void> addRasterPage(RasterPdfBuilder& builder, QImage bitmap, double pointsWidth, double pointsHeight,
                                const PdfMemoryBudget& budget, StageRecorder* recorder)
{
    const int width = bitmap.width();
    const int height = bitmap.height();
    checkRasterPixelLimits(width, height, budget);
    const std::int64_t pixelCount = std::int64_t(width) * height;

    // The worker reads the bitmap's own memory (rows of a 32-bit image have no gaps), so the pixels are
    // handed over without another copy; the bitmap goes as soon as the worker is done with it.
    QByteArray compressed = co_await runOptionalStage<QByteArray>(recorder, PdfExportStage::rasterCompress, [&] {
        return compressOnWorker(std::exchange(bitmap, QImage()), pixelCount);
    });

    builder.checkRoomForPage(compressed.size());
    runOptionalStageSync(recorder, PdfExportStage::imageEmbed, [&] {
        builder.addImagePage(pointsWidth, pointsHeight, width, height, std::move(compressed));
    });
}

QCoro::Task<QByteArray> saveRasterPdf(const RasterPdfBuilder& builder)
{
    QFuture<QByteArray> saving = QtConcurrent::run([&builder] { return builder.save(); });
    QByteArray bytes = co_await saving;
    if (!bytes.startsWith("%PDF-1.4"))
        throw StateError(QStringLiteral("Unexpected raster PDF header"));
    // The image-only document goes on to the final save as a version 1.7 file, like every other output.
    bytes[7] = '7';
    co_return bytes;
}

QCoro::Task<QByteArray> rasterizePdfPages(PdfStampEngine engine, QByteArray stampedPdf, int dpi,
                                          StageRecorder* recorder, RasterProgress progress,
                                          CancellationCheck isCancelled)
{
    if (dpi != 150 && dpi != 300)
        throw ArgumentError(QStringLiteral("Invalid value for dpi: %1").arg(dpi));
    throwIfCancelled(isCancelled);

    const QByteArray normalised = co_await runOptionalStage<QByteArray>(recorder, PdfExportStage::renderNormalize, [&] {
        return normalizePdfForRaster(engine, std::move(stampedPdf));
    });
    throwIfCancelled(isCancelled);

    // The renderer's read counters go to this run's recorder until the run ends, however it ends.
    ReadStatsHook toRecorder;
    if (recorder)
        toRecorder = [recorder](const Json& stats) { recorder->setReadStats(stats); };
    const ScopedReadStatsHook readStats(std::move(toRecorder));

    const std::vector<PageGeometry> geometries = runOptionalStageSync(
        recorder, PdfExportStage::rasterGeometry, [&] { return readPageGeometries(normalised); });

    const std::shared_ptr<RenderDocument> document = co_await runOptionalStage<std::shared_ptr<RenderDocument>>(
        recorder, PdfExportStage::pdfiumOpen, [&] { return RenderDocument::open(normalised); });
    if (document->pageCount() != int(geometries.size()))
        throw StateError(QStringLiteral("Raster page count mismatch"));

    RasterPdfBuilder builder(engine.budget);
    const std::vector<std::int64_t> imageEstimates = runOptionalStageSync(
        recorder, PdfExportStage::embeddedDecodeCheck, [&] { return estimatePageImageMemory(normalised); });

    const int pageCount = int(geometries.size());
    for (int page = 0; page < pageCount; ++page) {
        co_await yieldToEventLoop();
        throwIfCancelled(isCancelled);

        const auto [widthPt, heightPt] = displayedSize(geometries[size_t(page)]);
        const RasterPixelSize pixels = rasterPixelSize(widthPt, heightPt, dpi);
        checkRasterPixelLimits(pixels.width, pixels.height, engine.budget);
        const std::int64_t pixelCount = pixels.width * pixels.height;
        if (saturatingAdd(4 * pixelCount, imageEstimates.at(size_t(page))) > engine.budget.maxEmbeddedDecodeBytes)
            throw PdfLimitException(PdfLimitReason::embeddedDecode);

        const QSize size(int(pixels.width), int(pixels.height));
        QImage bitmap;
        {
            RenderCancelPoller poller(isCancelled);
            bitmap = co_await runOptionalStage<QImage>(recorder, PdfExportStage::pdfiumRender,
                                                       [&] { return document->renderPage(page, size); });
            poller.finish();
        }
        if (bitmap.isNull() || bitmap.size() != size || bitmap.format() != QImage::Format_ARGB32)
            throw StateError(QStringLiteral("Invalid PDFium bitmap"));

        QImage handedOver = runOptionalStageSync(recorder, PdfExportStage::rasterTransfer, [&] { return std::exchange(bitmap, QImage()); });
        co_await addRasterPage(builder, std::move(handedOver), widthPt, heightPt, engine.budget, recorder);
        throwIfCancelled(isCancelled);

        if (recorder)
            recorder->addRasterizedPage();
        if (progress)
            progress(page + 1, pageCount);
    }

    throwIfCancelled(isCancelled);
    const QByteArray imagePdf = co_await runOptionalStage<QByteArray>(recorder, PdfExportStage::imagePdfSave,
                                                                      [&] { return saveRasterPdf(builder); });
    co_return runOptionalStageSync(recorder, PdfExportStage::rasterGeometryRestore,
                                   [&] { return restoreRasterPageGeometry(imagePdf, geometries); });
}

} // namespace dorvalink::engine

#include "engine/run/page_rasterizer.h"

#include "common/async.h"
#include "common/errors.h"
#include "common/worker.h"
#include "engine/pdf/raster_page_geometry.h"
#include "engine/pdf_editor.h"
#include "engine/pdf_errors.h"
#include "engine/raster/raster_compression.h"
#include "engine/render/render_document.h"
#include "engine/run/engine_handles.h"
#include "platform/page_memory_reuse.h"

#include <cmath>
#include <limits>

namespace dorvalink::engine {
namespace {

template <typename T>
using StageStep = std::function<QCoro::Task<T>()>;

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
QCoro::Task<QByteArray> compressOnWorker(QImage bitmap)
{
    QCoro::Task<QByteArray> compressing = onWorker([pixels = std::move(bitmap)]() mutable {
        const QByteArray bgra =
            QByteArray::fromRawData(reinterpret_cast<const char*>(pixels.constBits()), qsizetype(pixels.sizeInBytes()));
        QByteArray result = convertAndCompressRaster(bgra, pixels.width(), pixels.height());
        pixels = QImage();
        return result;
    });
    co_return co_await std::move(compressing);
}

// One page as the renderer drew it, with the size in points its image page gets.
struct RenderedPage {
    QImage bitmap;
    double widthPt = 0;
    double heightPt = 0;
};

// What every page's render needs of the run; the render owns its copy, since it runs beside the work on
// the page before it.
struct PageRenderInputs {
    std::shared_ptr<RenderDocument> document;
    int dpi = 0;
    PdfMemoryBudget budget;
    CancellationCheck isCancelled;
    std::shared_ptr<StageRecorder> recorder;
};

// Yields once, checks the page against the limits (naming it, so that the user knows what to take out)
// and renders it, polling for a stop while the renderer works.
QCoro::Task<RenderedPage> renderRasterPage(PageRenderInputs run, int page, PageGeometry geometry,
                                           std::int64_t imageEstimate)
{
    co_await yieldToEventLoop();
    throwIfCancelled(run.isCancelled);

    const int pageNumber = page + 1;
    const auto [widthPt, heightPt] = displayedSize(geometry);
    const RasterPixelSize pixels = rasterPixelSize(widthPt, heightPt, run.dpi);
    checkRasterPixelLimits(pixels.width, pixels.height, run.budget, pageNumber);
    const std::int64_t pixelCount = pixels.width * pixels.height;
    if (saturatingAdd(4 * pixelCount, imageEstimate) > run.budget.maxEmbeddedDecodeBytes)
        throw PdfLimitException(PdfLimitReason::embeddedDecode, std::nullopt, pageNumber);

    const QSize size(int(pixels.width), int(pixels.height));
    QImage bitmap;
    {
        RenderCancelPoller poller(run.isCancelled);
        const StageStep<QImage> render = [&] { return run.document->renderPage(page, size); };
        QCoro::Task<QImage> rendering = runOptionalStage<QImage>(run.recorder.get(), PdfExportStage::pdfiumRender, render);
        bitmap = co_await std::move(rendering);
        poller.finish();
    }
    if (bitmap.isNull() || bitmap.size() != size || bitmap.format() != QImage::Format_ARGB32)
        throw StateError(QStringLiteral("Invalid PDFium bitmap"));
    co_return RenderedPage{std::move(bitmap), widthPt, heightPt};
}

// Waits for a page's render whatever it ends with, so that no render outlives the run that started it.
QCoro::Task<void> settle(QCoro::Task<RenderedPage> rendering)
{
    try {
        co_await std::move(rendering);
    } catch (...) {
    }
}

// Renders every page in turn, compresses it and adds it to the builder.
QCoro::Task<void> addEveryPage(RasterPdfBuilder& builder, PageRenderInputs run, std::vector<PageGeometry> geometries,
                               std::vector<std::int64_t> imageEstimates, RasterProgress progress)
{
    // Page n + 1 renders while page n is compressed: the render thread and the compressing workers work side
    // by side, and the two pages' buffers stay within the one page's render memory estimate, since no
    // page-sized RGB copy is made.
    const int pageCount = int(geometries.size());
    std::optional<QCoro::Task<RenderedPage>> ahead;
    if (pageCount > 0)
        ahead.emplace(renderRasterPage(run, 0, geometries.front(), imageEstimates.at(0)));
    for (int page = 0; page < pageCount; ++page) {
        RenderedPage rendered = co_await std::move(*ahead);
        ahead.reset();

        QImage handedOver = runOptionalStageSync(run.recorder.get(), PdfExportStage::rasterTransfer,
                                                 [&] { return std::exchange(rendered.bitmap, QImage()); });
        QCoro::Task<void> adding =
            addRasterPage(builder, std::move(handedOver), rendered.widthPt, rendered.heightPt, run.budget, run.recorder);
        const int next = page + 1;
        if (next < pageCount)
            ahead.emplace(renderRasterPage(run, next, geometries[size_t(next)], imageEstimates.at(size_t(next))));
        std::exception_ptr pageFailure;
        try {
            co_await std::move(adding);
            throwIfCancelled(run.isCancelled);
        } catch (...) {
            pageFailure = std::current_exception();
        }
        if (pageFailure) {
            if (ahead) {
                QCoro::Task<void> settling = settle(std::move(*ahead));
                co_await std::move(settling);
            }
            std::rethrow_exception(pageFailure);
        }

        if (run.recorder)
            run.recorder->addRasterizedPage();
        if (progress)
            progress(page + 1, pageCount);
    }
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

void checkRasterPixelLimits(std::int64_t width, std::int64_t height, const PdfMemoryBudget& budget,
                            std::optional<int> pageNumber)
{
    const bool sidesFit = width >= 1 && height >= 1 && width <= kMaxBitmapPixels && height <= kMaxBitmapPixels;
    if (!sidesFit || width * height > kMaxBitmapPixels || renderMemoryEstimate(width * height) > budget.maxPageRenderBytes)
        throw PdfLimitException(PdfLimitReason::pagePixels, std::nullopt, pageNumber);
}

QCoro::Task<QByteArray> normalizePdfForRaster(PdfStampEngine engine, QByteArray pdf, EngineCancelGroupPtr cancel)
{
    PdfEngineClient& client = engine.engineClient();
    EngineOperation<PdfEditorPtr> opening =
        watchedBy(cancel, openPdfEditor(client, std::make_shared<BytesDataSource>(std::move(pdf)), std::nullopt));
    PdfEditorPtr editor = co_await opening;
    std::exception_ptr failure;
    auto sink = std::make_shared<BoundedBytesSink>(engine.budget.maxPdfBytes);
    try {
        EditorSaveOptions options;
        options.compress = false;
        options.garbageCollect = true;
        options.withoutSourceEncryption = true;
        options.flattenFormFields = true;
        EngineOperation<void> saving = watchedBy(cancel, savePdfEditor(client, editor, sink, options));
        co_await saving;
    } catch (...) {
        failure = std::current_exception();
    }
    // The editor and its copy of the input go before the rewrite is gathered into one buffer.
    QCoro::Task<void> disposing = disposeEditorOnExit(client, editor, failure);
    co_await std::move(disposing);
    co_return sink->takeSinkBytes();
}

QCoro::Task<void> addRasterPage(RasterPdfBuilder& builder, QImage bitmap, double pointsWidth, double pointsHeight,
                                PdfMemoryBudget budget, std::shared_ptr<StageRecorder> recorder)
{
    const int width = bitmap.width();
    const int height = bitmap.height();
    checkRasterPixelLimits(width, height, budget);

    const StageStep<QByteArray> compress = [&] { return compressOnWorker(std::exchange(bitmap, QImage())); };
    QCoro::Task<QByteArray> compressing = runOptionalStage<QByteArray>(recorder.get(), PdfExportStage::rasterCompress, compress);
    QByteArray compressed = co_await std::move(compressing);

    builder.checkRoomForPage(compressed.size());
    runOptionalStageSync(recorder.get(), PdfExportStage::imageEmbed, [&] {
        builder.addImagePage(pointsWidth, pointsHeight, width, height, std::move(compressed));
    });
}

QCoro::Task<QByteArray> saveRasterPdf(const RasterPdfBuilder& builder)
{
    QCoro::Task<QByteArray> saving = onWorker([&builder] { return builder.save(); });
    QByteArray bytes = co_await std::move(saving);
    if (!bytes.startsWith("%PDF-1.4"))
        throw StateError(QStringLiteral("Unexpected raster PDF header"));
    // The image-only document goes on to the final save as a version 1.7 file, like every other output.
    bytes[7] = '7';
    co_return bytes;
}

QCoro::Task<QByteArray> rasterizePdfPages(PdfStampEngine engine, QByteArray stampedPdf, int dpi,
                                          std::shared_ptr<StageRecorder> recorder, RasterProgress progress,
                                          CancellationCheck isCancelled, EngineCancelGroupPtr engineCancel)
{
    if (dpi != 150 && dpi != 300)
        throw ArgumentError(QStringLiteral("Invalid value for dpi: %1").arg(dpi));
    throwIfCancelled(isCancelled);
    // Each page's bitmap reuses the memory of the page before it, and the image document the memory of the
    // pages; all of it goes back to the system when the run ends, however it ends.
    const platform::HeapForLargePageBuffers heapBuffers;

    const StageStep<QByteArray> normalize = [&] { return normalizePdfForRaster(engine, std::move(stampedPdf), engineCancel); };
    QCoro::Task<QByteArray> normalizing = runOptionalStage<QByteArray>(recorder.get(), PdfExportStage::renderNormalize, normalize);
    const QByteArray normalised = co_await std::move(normalizing);
    throwIfCancelled(isCancelled);

    // The renderer's read counters go to this run's recorder until the run ends, however it ends.
    ReadStatsHook toRecorder;
    if (recorder)
        toRecorder = [recorder](const Json& stats) { recorder->setReadStats(stats); };
    const ScopedReadStatsHook readStats(std::move(toRecorder));

    // The page geometry, the renderer's open and the embedded-image estimate read the same normalised bytes
    // side by side: the two parses on workers, the open on the render thread. Each is awaited whatever the
    // others end with, so none outlives the run; the first failure in stage order is the run's.
    const StageStep<std::vector<PageGeometry>> readGeometry = [&] {
        return onWorker([normalised] { return readPageGeometries(normalised); });
    };
    const StageStep<std::shared_ptr<RenderDocument>> open = [&] { return RenderDocument::open(normalised); };
    const StageStep<std::vector<std::int64_t>> estimate = [&] {
        return onWorker([normalised] { return estimatePageImageMemory(normalised); });
    };
    QCoro::Task<std::vector<PageGeometry>> geometryReading =
        runOptionalStage<std::vector<PageGeometry>>(recorder.get(), PdfExportStage::rasterGeometry, readGeometry);
    QCoro::Task<std::shared_ptr<RenderDocument>> opening =
        runOptionalStage<std::shared_ptr<RenderDocument>>(recorder.get(), PdfExportStage::pdfiumOpen, open);
    QCoro::Task<std::vector<std::int64_t>> estimating =
        runOptionalStage<std::vector<std::int64_t>>(recorder.get(), PdfExportStage::embeddedDecodeCheck, estimate);
    std::exception_ptr failure;
    std::vector<PageGeometry> geometries;
    std::shared_ptr<RenderDocument> document;
    std::vector<std::int64_t> imageEstimates;
    try {
        geometries = co_await std::move(geometryReading);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        document = co_await std::move(opening);
    } catch (...) {
        failure = failure ? failure : std::current_exception();
    }
    try {
        imageEstimates = co_await std::move(estimating);
    } catch (...) {
        failure = failure ? failure : std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    if (document->pageCount() != int(geometries.size()))
        throw StateError(QStringLiteral("Raster page count mismatch"));
    RasterPdfBuilder builder(engine.budget);

    const PageRenderInputs renderInputs{document, dpi, engine.budget, isCancelled, recorder};
    QCoro::Task<void> adding = addEveryPage(builder, renderInputs, geometries, imageEstimates, progress);
    co_await std::move(adding);

    throwIfCancelled(isCancelled);
    const StageStep<QByteArray> save = [&] { return saveRasterPdf(builder); };
    QCoro::Task<QByteArray> saving = runOptionalStage<QByteArray>(recorder.get(), PdfExportStage::imagePdfSave, save);
    QByteArray imagePdf = co_await std::move(saving);
    const StageStep<QByteArray> restore = [&] {
        return onWorker([imagePdf = std::move(imagePdf), geometries] { return restoreRasterPageGeometry(imagePdf, geometries); });
    };
    QCoro::Task<QByteArray> restoring = runOptionalStage<QByteArray>(recorder.get(), PdfExportStage::rasterGeometryRestore, restore);
    co_return co_await std::move(restoring);
}

} // namespace dorvalink::engine

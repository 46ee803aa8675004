#pragma once

// Replaces every page of a stamped PDF by one RGB image rendered at 150 or 300 DPI, so that neither the
// watermark nor the page text can be selected or lifted off the page. The result keeps the source's page
// boxes and rotation. The next page renders while one page is compressed: the two bitmaps, the compressed
// bands and the joined image are the only page-sized buffers (no RGB copy of a page is made), and the render
// memory estimate of the larger page bounds their sum.

#include "engine/engine_cancel_group.h"
#include "engine/raster/raster_pdf_builder.h"
#include "engine/run/cancellation.h"
#include "engine/run/stage_recorder.h"
#include "engine/run/pdf_stamp_engine.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace dorvalink::engine {

// Called after each page with the pages done and the page count.
using RasterProgress = std::function<void(int pagesDone, int pageCount)>;

struct RasterPixelSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// ⌈points × dpi / 72⌉ on each side.
RasterPixelSize rasterPixelSize(double widthPt, double heightPt, int dpi);

// The memory one page may take while it is rasterised, 17 bytes a pixel plus twice zlib's worst-case
// growth and 1 MiB: room for its BGRA bitmap, the next page's (rendered meanwhile), and twice zlib's
// worst-case output for its RGB bytes (the compressed bands and the joined image).
std::int64_t renderMemoryEstimate(std::int64_t pixelCount);

// PdfLimitException (pagePixels, naming the page when given) when a bitmap of this size passes the pixel
// limit or the render budget.
void checkRasterPixelLimits(std::int64_t width, std::int64_t height, const PdfMemoryBudget& budget,
                            std::optional<int> pageNumber = std::nullopt);

// The engine's full, unencrypted rewrite of `pdf`, with form fields drawn into their pages (the renderer
// draws annotations but not form fields).
QCoro::Task<QByteArray> normalizePdfForRaster(PdfStampEngine engine, QByteArray pdf, EngineCancelGroupPtr cancel = nullptr);

// Converts and compresses the page's pixels on background workers and adds the page (pointsWidth ×
// pointsHeight) to the builder. The bitmap is released as soon as its pixels are compressed.
QCoro::Task<void> addRasterPage(RasterPdfBuilder& builder, QImage bitmap, double pointsWidth, double pointsHeight,
                                PdfMemoryBudget budget, std::shared_ptr<StageRecorder> recorder);

// The builder's document with its header raised to version 1.7.
QCoro::Task<QByteArray> saveRasterPdf(const RasterPdfBuilder& builder);

// The image-only PDF of `stampedPdf` at `dpi` (150 or 300, else ArgumentError before any work). The
// whole-document reads and the geometry restore run on workers.
QCoro::Task<QByteArray> rasterizePdfPages(PdfStampEngine engine, QByteArray stampedPdf, int dpi,
                                          std::shared_ptr<StageRecorder> recorder, RasterProgress progress,
                                          CancellationCheck isCancelled, EngineCancelGroupPtr engineCancel = nullptr);

} // namespace dorvalink::engine

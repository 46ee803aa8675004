#pragma once

// Replaces every page of a stamped PDF by one RGB image rendered at 150 or 300 DPI, so that neither the
// watermark nor the page text can be selected or lifted off the page. The result keeps the source's page
// boxes and rotation. One page is in flight at a time: its bitmap, its RGB copy and its compressed image
// are the only page-sized buffers, and the render memory estimate bounds their sum.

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

// The memory one page needs while it is rasterised: the BGRA bitmap, its hand-over copy, the RGB buffer and
// twice zlib's worst-case output for the RGB bytes, plus 1 MiB.
std::int64_t renderMemoryEstimate(std::int64_t pixelCount);

// PdfLimitException (pagePixels, naming the page when given) when a bitmap of this size passes the pixel
// limit or the render budget.
void checkRasterPixelLimits(std::int64_t width, std::int64_t height, const PdfMemoryBudget& budget,
                            std::optional<int> pageNumber = std::nullopt);

// The engine's full, unencrypted rewrite of `pdf`, with form fields drawn into their pages (the renderer
// draws annotations but not form fields).
QCoro::Task<QByteArray> normalizePdfForRaster(PdfStampEngine engine, QByteArray pdf, EngineCancelGroupPtr cancel = nullptr);

// Compresses the page's pixels on a background worker and adds the page (pointsWidth × pointsHeight) to
// the builder. The bitmap is released as soon as its pixels are compressed.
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

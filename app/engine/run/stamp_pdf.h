#pragma once

// The stamp run: one source PDF and one watermark text in, the bytes of the output PDF out. The export
// calls it once per output, the preview for the first page of a source, the page viewer for one page.

#include "engine/engine_cancel_group.h"
#include "engine/fonts/font_coverage.h"
#include "engine/run/cancellation.h"
#include "engine/run/kept_stamp_source.h"
#include "engine/run/stage_recorder.h"
#include "engine/run/page_rasterizer.h"
#include "engine/run/pdf_input_cache.h"
#include "engine/run/pdf_stamp_engine.h"
#include "engine/run/viewer_source_keeper.h"
#include "engine/stamp/prepared_fonts.h"
#include "engine/stamp/stamp_image_style.h"
#include "engine/stamp_settings.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace dorvalink::engine {

struct StampPdfOptions {
    // The run's stage timings; shared, so that it stays sound when whoever started the run lets go of it.
    std::shared_ptr<StageRecorder> recorder;
    // Cancelled when the run is stopped (the export's stop, a preview superseded): the engine job in flight
    // stops where it is, on top of the checks between steps.
    EngineCancelGroupPtr engineCancel;
    // The export's fonts, prepared once per run; the preview passes the loose values below instead.
    std::optional<PreparedFonts> preparedFonts;
    RasterProgress rasterProgress;
    std::optional<QByteArray> primaryFontBytes;
    std::optional<QByteArray> fallbackFontBytes;
    std::optional<FontCoverage> primaryCoverage;
    // The export run's kept source: a source it fits stays parsed from one output to the next, and each
    // output is one engine request on it. Rasterised outputs and single pages never use it.
    std::shared_ptr<KeptStampSource> keptSource;
    // Keep only the first page (the preview).
    bool firstPageOnly = false;
    // Keep only this 0-based page (the page viewer).
    std::optional<int> pageIndex;
    // The page viewer's keeper (with `pageIndex`): the source is parsed once per viewer, each page written
    // out of that parse.
    ViewerSourceKeeperPtr viewerSource;
};

// Starts drawing the stamp image of `text` with the run's settings and fonts into the process's stamp image
// cache, where the stamp run of that text finds it, finished or still in the making. Nothing waits for it; a
// failure stays in the cache for that run to report.
void drawStampImageAhead(QString text, const StampSettings& settings, const StampPdfOptions& options);

// The bytes of the output PDF; nothing is written to disk. The run shares `inputCache` (may be null) and
// the recorder with its caller, so either may let go of them at any time.
// Failures: JobCancelledException, PdfLimitException (with the source's path, and the page where one page
// passed a limit), DiskFullException, PdfPasswordRequiredException, PdfWrongPasswordException,
// PdfStageException with the label of the failed step, a source read error, an engine error of the
// source's open where the page rotations decide the placement, or a RangeError for a page index outside
// the document.
QCoro::Task<QByteArray> stampPdf(PdfStampEngine engine, std::shared_ptr<PdfInputCache> inputCache, QString path,
                                 StampSettings settings, CancellationCheck isCancelled,
                                 std::optional<QString> sourcePassword, QString text, StampPdfOptions options = {});

} // namespace dorvalink::engine

/*
 * Passes an export job on to the engine, either to stamp an output or to draw its stamp image
 * ahead. Both paths build their options with the same helper, so they share the job's recorder,
 * fonts, cancel group and kept source.
 */
#include "export/output_stamper.h"

#include "engine/run/stamp_pdf.h"

namespace dorvalink::exporting {

namespace {

engine::StampPdfOptions stampOptionsOf(const OutputStampJob& job)
{
    engine::StampPdfOptions options;
    options.recorder = job.recorder;
    options.preparedFonts = job.preparedFonts;
    options.rasterProgress = job.request.rasterProgress;
    options.engineCancel = job.engineCancel;
    options.keptSource = job.keptSource;
    return options;
}

} // namespace

// The job is taken by value and so lives in the coroutine frame until the awaited stamping ends.
QCoro::Task<QByteArray> stampOutputWithEngine(OutputStampJob job)
{
    engine::StampPdfOptions options = stampOptionsOf(job);
    // The stamp run shares the input cache and the recorder for as long as it uses them.
    QCoro::Task<QByteArray> stamping =
        engine::stampPdf(job.engine, job.inputCache, job.request.sourcePath, job.settings, job.isStopRequested,
                         job.sourcePassword, job.request.watermarkText, std::move(options));
    co_return co_await std::move(stamping);
}

void drawStampAheadWithEngine(const OutputStampJob& job)
{
    engine::drawStampImageAhead(job.request.watermarkText, job.settings, stampOptionsOf(job));
}

} // namespace dorvalink::exporting

#pragma once

#include "export/atomic_write.h"
#include "export/export_job.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace dorvalink::exporting {

// Pages rasterised so far and the page count of the output being made.
using RasterProgress = std::function<void(int pagesDone, int pagesTotal)>;

// What one output asks of the stamping engine.
struct OutputStampRequest {
    QString sourcePath;
    QString watermarkText;
    RasterProgress rasterProgress;
};

using StageStep = std::function<QCoro::Task<void>()>;
// Runs a step as one timed pipeline stage of the run; an empty runner runs the step as it is.
using StageRunner = std::function<QCoro::Task<void>(StageStep step)>;

// What every output of one run shares: the run's stop check, its progress, the stamping and the stage
// timing. The export run binds these to its own values; the per-output arguments go to exportOneOutput.
struct ExportOutputContext {
    std::function<bool()> isStopRequested;
    // Called first for every output with the source's file name; answers that output's raster progress.
    std::function<RasterProgress(const QString& sourceFileName)> beginOutput;
    // Stamps one source with one text (the engine's stamp run, bound to the run's settings and fonts).
    std::function<QCoro::Task<QByteArray>(OutputStampRequest request)> stamp;
    // Starts drawing the stamp of the text of a later output while this one is made; may be empty.
    std::function<void(const QString& watermarkText)> drawStampAhead;
    StageRunner runOutputFinalizeStage; // the stage "outputFinalize"
    StageRunner runDiskWriteStage;      // the stage "diskWrite", inside "outputFinalize"
    AtomicWriteOptions writeOptions;    // its writer is never set here: outputs are written and flushed
    // Called once the output is saved (the main screen counts it while it is still there).
    std::function<void()> onSaved;
};

// Makes one output: stamps `sourcePath` with `watermarkText` and answers the step that saves it. A stop
// request before or right after the stamping ends it with JobCancelledException; the stamped bytes are then
// dropped.
QCoro::Task<ExportJobSave> makeOneOutput(ExportOutputContext context, QString watermarkText, QString textFolder,
                                         QString sourcePath, QString sourceFileName);

// Saves one output's bytes atomically into `textFolder` (created when needed) under the first free name for
// `fileName`, as the run's "outputFinalize" stage; then tells the context it was saved.
QCoro::Task<void> saveOneOutput(ExportOutputContext context, QString textFolder, QString fileName, QByteArray bytes);

// Makes one output and saves it.
QCoro::Task<void> exportOneOutput(ExportOutputContext context, QString watermarkText, QString textFolder,
                                  QString sourcePath, QString sourceFileName);

// Writes the bytes to `target` as the run's "diskWrite" stage.
QCoro::Task<void> finalizeOutputFile(const ExportOutputContext& context, QString target, QByteArray bytes);

} // namespace dorvalink::exporting

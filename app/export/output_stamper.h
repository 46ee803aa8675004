#pragma once

// How one output of an export is stamped: the engine, the run's shared pieces and this output's source and
// text, handed to an injectable stamper (tests make some outputs fail or stop the run on the way).

#include "engine/engine_cancel_group.h"
#include "engine/run/kept_stamp_source.h"
#include "engine/run/pdf_input_cache.h"
#include "engine/run/pdf_stamp_engine.h"
#include "engine/stamp/prepared_fonts.h"
#include "engine/stamp_settings.h"
#include "export/export_one_output.h"
#include "export/export_stage_recorder.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace dorvalink::exporting {

// What one output hands to the stamping: the run's shared pieces are owned with the run, so a stamping that
// outlives the screen still has them.
struct OutputStampJob {
    engine::PdfStampEngine engine;
    std::shared_ptr<engine::PdfInputCache> inputCache;
    // The source the run keeps parsed from one output to the next.
    std::shared_ptr<engine::KeptStampSource> keptSource;
    std::shared_ptr<ExportStageRecorder> recorder;
    engine::StampSettings settings;
    std::optional<engine::PreparedFonts> preparedFonts;
    std::function<bool()> isStopRequested;
    // The run's engine cancel group: the stop cancels the engine job in flight.
    engine::EngineCancelGroupPtr engineCancel;
    std::optional<QString> sourcePassword;
    OutputStampRequest request;
};

// Stamps one output; the default is the engine's stamp run.
using OutputStamper = std::function<QCoro::Task<QByteArray>(OutputStampJob job)>;

QCoro::Task<QByteArray> stampOutputWithEngine(OutputStampJob job);

// Starts drawing the stamp image a later output of the run will use, while the engine makes this one; the
// stamping of that output finds it. Nothing waits for it. The default is the engine's.
using OutputStampAhead = std::function<void(const OutputStampJob& job)>;

void drawStampAheadWithEngine(const OutputStampJob& job);

} // namespace dorvalink::exporting

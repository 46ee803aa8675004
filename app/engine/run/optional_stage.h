#pragma once

// Stage timing for code that may run without a recorder (previews and the page viewer record nothing).

#include "export/export_stage_recorder.h"

#include <utility>

namespace dorvalink::engine {

using exporting::ExportStageRecorder;
using exporting::PdfExportStage;
using exporting::runOptionalStage;

// A synchronous step: timed under the recorder's stage when there is one, else simply run.
template <typename F>
auto runOptionalStageSync(ExportStageRecorder* recorder, PdfExportStage stage, F&& step) -> decltype(step())
{
    if (!recorder)
        return step();
    return recorder->runStageSync(stage, std::forward<F>(step));
}

} // namespace dorvalink::engine

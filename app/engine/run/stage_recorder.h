#pragma once

// Where a stamp run reports how long its steps take. The export's recorder implements it; previews and the
// page viewer record nothing and pass none, so every step runs through the helpers below, which time it
// when there is a recorder and simply run it when there is none.

#include "common/json.h"
#include "engine/run/pdf_export_stage.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace dorvalink::engine {

class StageRecorder {
public:
    virtual ~StageRecorder() = default;

    // Opens the stage. The recorder may refuse to go on (the export stops a run as a stage starts): it
    // then ends the stage itself and throws.
    virtual std::int64_t beginStage(PdfExportStage stage) = 0;
    // Ends the opening that beginStage answered with `stopwatch`.
    virtual void endStage(PdfExportStage stage, std::int64_t stopwatch) = 0;
    virtual void addPagesSeen(int pages) = 0;
    virtual void addRasterizedPage() = 0;
    // The page renderer's read counters for the run.
    virtual void setReadStats(const Json& stats) = 0;
};

// Runs `step` timed under `stage` when there is a recorder, else plainly; its failure passes unchanged.
template <typename T>
QCoro::Task<T> runOptionalStage(StageRecorder* recorder, PdfExportStage stage, std::function<QCoro::Task<T>()> step)
{
    if (!recorder)
        co_return co_await step();
    const std::int64_t stopwatch = recorder->beginStage(stage);
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await step();
        } catch (...) {
            failure = std::current_exception();
        }
        recorder->endStage(stage, stopwatch);
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        try {
            result.emplace(co_await step());
        } catch (...) {
            failure = std::current_exception();
        }
        recorder->endStage(stage, stopwatch);
        if (failure)
            std::rethrow_exception(failure);
        co_return std::move(*result);
    }
}

// The same for a synchronous step.
template <typename F>
auto runOptionalStageSync(StageRecorder* recorder, PdfExportStage stage, F&& step) -> decltype(step())
{
    if (!recorder)
        return step();
    struct EndOnExit {
        StageRecorder* recorder;
        PdfExportStage stage;
        std::int64_t stopwatch;
        ~EndOnExit() { recorder->endStage(stage, stopwatch); }
    } ender{recorder, stage, recorder->beginStage(stage)};
    return step();
}

} // namespace dorvalink::engine

#pragma once

// Times the pipeline stages of one export run: calls and total microseconds per stage, the stages open
// right now, and the last 32 start and end events. Its stage-start listener is the export's hook for
// stopping and for the progress dialog's stage line. UI thread only; one recorder per run.

#include "common/json.h"
#include "export/pdf_export_stage.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace dorvalink::exporting {

class ExportStageRecorder {
public:
    using Clock = std::function<std::int64_t()>; // monotonic microseconds

    ExportStageRecorder(int dpi, std::function<void(PdfExportStage)> onStageStarted, Clock clock = {});

    int dpi() const { return m_dpi; }
    void addPagesSeen(int pages) { m_pagesSeen += pages; }
    void addRasterizedPage() { ++m_rasterizedPages; }

    // Opens the stage and calls the listener; when the listener throws, the stage is ended at once and
    // the exception propagates.
    std::int64_t beginStage(PdfExportStage stage);
    void endStage(PdfExportStage stage, std::int64_t stopwatch);

    template <typename T>
    QCoro::Task<T> runStage(PdfExportStage stage, std::function<QCoro::Task<T>()> step);
    template <typename F>
    auto runStageSync(PdfExportStage stage, F&& step) -> decltype(step());

    void setReadStats(const Json& stats);
    Json stageReport();
    Json finishReport(int completed, int failed, int planned, int unattempted);

private:
    struct OpenStage {
        PdfExportStage stage;
        std::int64_t stopwatch; // identity of this opening
        std::int64_t startedAt;
    };
    void recordStageEvent(PdfExportStage stage, const char* event);
    std::int64_t now() const;

    int m_dpi;
    std::function<void(PdfExportStage)> m_onStageStarted;
    Clock m_clock;
    std::map<PdfExportStage, std::pair<std::int64_t, std::int64_t>> m_stageTotals; // calls, total µs
    QList<OpenStage> m_openStages;
    std::deque<Json> m_stageEvents;
    Json m_readStats = Json::object();
    int m_reportSequence = 0;
    std::int64_t m_pagesSeen = 0;
    std::int64_t m_rasterizedPages = 0;
    std::int64_t m_nextStopwatch = 1;
    std::int64_t m_clockStart;
    std::optional<std::int64_t> m_clockStoppedAt;
};

// Runs `step` under the recorder's stage when there is one, else plainly.
template <typename T>
QCoro::Task<T> runOptionalStage(ExportStageRecorder* recorder, PdfExportStage stage,
                                std::function<QCoro::Task<T>()> step)
{
    if (!recorder)
        co_return co_await step();
    co_return co_await recorder->runStage<T>(stage, std::move(step));
}

template <typename T>
QCoro::Task<T> ExportStageRecorder::runStage(PdfExportStage stage, std::function<QCoro::Task<T>()> step)
{
    const std::int64_t stopwatch = beginStage(stage);
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await step();
        } catch (...) {
            failure = std::current_exception();
        }
        endStage(stage, stopwatch);
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        try {
            result.emplace(co_await step());
        } catch (...) {
            failure = std::current_exception();
        }
        endStage(stage, stopwatch);
        if (failure)
            std::rethrow_exception(failure);
        co_return std::move(*result);
    }
}

template <typename F>
auto ExportStageRecorder::runStageSync(PdfExportStage stage, F&& step) -> decltype(step())
{
    const std::int64_t stopwatch = beginStage(stage);
    struct EndOnExit {
        ExportStageRecorder* recorder;
        PdfExportStage stage;
        std::int64_t stopwatch;
        ~EndOnExit() { recorder->endStage(stage, stopwatch); }
    } ender{this, stage, stopwatch};
    return step();
}

} // namespace dorvalink::exporting

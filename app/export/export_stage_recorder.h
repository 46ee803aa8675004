#pragma once

// Times the pipeline stages of one export run: calls and total microseconds per stage, the stages open
// right now, and the last 32 start and end events. Its stage-start listener is the export's hook for
// stopping and for the progress dialog's stage line. UI thread only; one recorder per run.

#include "common/json.h"
#include "engine/run/stage_recorder.h"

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

using engine::kAllPdfExportStages;
using engine::PdfExportStage;
using engine::pdfExportStageName;
using engine::pdfExportStageText;

class ExportStageRecorder final : public engine::StageRecorder {
public:
    using Clock = std::function<std::int64_t()>; // monotonic microseconds

    ExportStageRecorder(int dpi, std::function<void(PdfExportStage)> onStageStarted, Clock clock = {});

    int dpi() const { return m_dpi; }
    void addPagesSeen(int pages) override { m_pagesSeen += pages; }
    void addRasterizedPage() override { ++m_rasterizedPages; }

    // Opens the stage and calls the listener; when the listener throws, the stage is ended at once and
    // the exception propagates.
    std::int64_t beginStage(PdfExportStage stage) override;
    void endStage(PdfExportStage stage, std::int64_t stopwatch) override;

    void setReadStats(const Json& stats) override;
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

} // namespace dorvalink::exporting

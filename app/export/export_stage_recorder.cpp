/*
 * Keeps a run's stage timings in memory and turns them into JSON reports. Opening a stage hands
 * out a stopwatch number, and closing it with that number adds the time to the stage's totals;
 * both steps leave an event in a bounded list. Stages may nest, so open ones are kept in opening
 * order and the latest counts as active. finishReport freezes the run's clock and builds on
 * stageReport.
 */
#include "export/export_stage_recorder.h"

#include <chrono>

namespace dorvalink::exporting {
namespace {

constexpr std::size_t kMaxStageEvents = 32;

std::int64_t steadyMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Yields 0 for a missing key, a non-integer or a negative number, so the read counts in a report
// are never negative.
std::int64_t countOrZero(const Json& stats, const char* key)
{
    if (!stats.is_object())
        return 0;
    const auto found = stats.find(key);
    if (found == stats.end() || !found->is_number_integer())
        return 0;
    // Clamped before the cast, because an unsigned value above INT64_MAX would not fit the signed
    // result.
    if (found->is_number_unsigned())
        return static_cast<std::int64_t>(std::min<std::uint64_t>(found->get<std::uint64_t>(), INT64_MAX));
    return std::max<std::int64_t>(found->get<std::int64_t>(), 0);
}

} // namespace

// m_clockStart calls m_clock, so m_clock must stay declared before it in the class: members are
// initialised in declaration order.
ExportStageRecorder::ExportStageRecorder(int dpi, std::function<void(PdfExportStage)> onStageStarted, Clock clock)
    : m_dpi(dpi), m_onStageStarted(std::move(onStageStarted)), m_clock(clock ? std::move(clock) : steadyMicroseconds),
      m_clockStart(m_clock())
{
}

std::int64_t ExportStageRecorder::now() const
{
    return (m_clockStoppedAt ? *m_clockStoppedAt : m_clock()) - m_clockStart;
}

std::int64_t ExportStageRecorder::beginStage(PdfExportStage stage)
{
    const std::int64_t stopwatch = m_nextStopwatch++;
    m_openStages.append(OpenStage{stage, stopwatch, m_clock()});
    recordStageEvent(stage, "start");
    // The stage is already open here, so a report taken from within the listener shows it as
    // active.
    if (m_onStageStarted) {
        try {
            m_onStageStarted(stage);
        } catch (...) {
            // When the listener throws, the caller never receives the stopwatch and could not
            // close the stage itself.
            endStage(stage, stopwatch);
            throw;
        }
    }
    return stopwatch;
}

void ExportStageRecorder::endStage(PdfExportStage stage, std::int64_t stopwatch)
{
    std::int64_t elapsed = 0;
    // Matching by stopwatch keeps two openings of the same stage apart and lets stages close in
    // any order. Walking backwards keeps the indexes still to visit valid after a removal.
    for (qsizetype i = m_openStages.size() - 1; i >= 0; --i) {
        if (m_openStages[i].stopwatch == stopwatch) {
            elapsed = m_clock() - m_openStages[i].startedAt;
            m_openStages.removeAt(i);
        }
    }
    auto& totals = m_stageTotals[stage];
    totals.first += 1;
    totals.second += std::max<std::int64_t>(elapsed, 0);
    recordStageEvent(stage, "end");
}

void ExportStageRecorder::recordStageEvent(PdfExportStage stage, const char* event)
{
    if (m_stageEvents.size() >= kMaxStageEvents)
        m_stageEvents.pop_front();
    Json record = Json::object();
    record["stage"] = pdfExportStageName(stage).toStdString();
    record["event"] = event;
    record["elapsed_us"] = now();
    m_stageEvents.push_back(std::move(record));
}

void ExportStageRecorder::setReadStats(const Json& stats)
{
    Json replaced = Json::object();
    for (const char* key : {"requested", "completed", "failed", "pending"})
        replaced[key] = countOrZero(stats, key);
    m_readStats = std::move(replaced);
}

Json ExportStageRecorder::stageReport()
{
    ++m_reportSequence;
    Json report = Json::object();
    report["schema"] = 2;
    report["time_unit"] = "microseconds";
    report["dpi"] = m_dpi;
    report["sequence"] = m_reportSequence;
    report["pages_seen"] = m_pagesSeen;
    report["rasterized_pages"] = m_rasterizedPages;
    report["elapsed_us"] = now();
    const bool anyOpen = !m_openStages.isEmpty();
    report["active_stage"] = anyOpen ? pdfExportStageName(m_openStages.last().stage).toStdString() : "idle";
    // The newest event may be a start or an end, so this can name a stage that has already closed.
    report["last_stage"] = m_stageEvents.empty() ? Json("none") : m_stageEvents.back()["stage"];
    report["active_stage_elapsed_us"] = anyOpen ? m_clock() - m_openStages.last().startedAt : 0;
    Json stages = Json::object();
    // A stage gets totals when it ends, so one still in its first opening is missing here.
    for (PdfExportStage stage : kAllPdfExportStages) {
        auto found = m_stageTotals.find(stage);
        if (found == m_stageTotals.end())
            continue;
        Json entry = Json::object();
        entry["calls"] = found->second.first;
        entry["total_us"] = found->second.second;
        stages[pdfExportStageName(stage).toStdString()] = std::move(entry);
    }
    report["stages"] = std::move(stages);
    report["custom_read"] = m_readStats;
    Json events = Json::array();
    for (const Json& event : m_stageEvents)
        events.push_back(event);
    report["stage_events"] = std::move(events);
    return report;
}

Json ExportStageRecorder::finishReport(int completed, int failed, int planned, int unattempted)
{
    // Stopped before the report is built, so that elapsed_us is the finishing time; a second call
    // keeps the first stop time.
    if (!m_clockStoppedAt)
        m_clockStoppedAt = m_clock();
    Json report = stageReport();
    Json nested = Json::object();
    // A stage that runs inside another is timed in both, so adding up the totals would count its
    // time twice.
    nested["outputFinalize"] = Json::array({"diskWrite"});
    report["nested_stages"] = std::move(nested);
    report["planned_pdfs"] = planned;
    report["completed_pdfs"] = completed;
    report["failed_pdfs"] = failed;
    report["unattempted_pdfs"] = unattempted;
    return report;
}

} // namespace dorvalink::exporting

/*
 * Gathers the run's counts, the shared run values and the screen's saved count into snapshots and
 * hands them to a notifier. Stage, raster and stop events update their state first and then
 * publish. Stage and raster updates pass through showOrHold, which queues whatever arrives between
 * holdNextOutput and releaseNextOutput and replays it in order or drops it.
 */
#include "export/export_progress.h"

#include "engine/pdf_errors.h"
#include "export/export_texts.h"

namespace dorvalink::exporting {
namespace {

constexpr std::chrono::seconds kSlowStop{3};

} // namespace

ExportProgress::ExportProgress(ExportRun& run, ExportRunValues& values, ExportScreenLink screen,
                               MonotonicClock clock)
    : m_run(run)
    , m_values(values)
    , m_screen(std::move(screen))
    , m_clock(std::move(clock))
    , m_startedAt(m_clock())
    , m_notifier(std::make_shared<ExportProgressNotifier>(ExportProgressSnapshot::initial(values.planned)))
{
}

ExportProgressSnapshot ExportProgress::buildSnapshot(ExportPhase phase, std::optional<QString> status) const
{
    const std::chrono::microseconds now = m_clock();
    ExportProgressSnapshot snapshot;
    snapshot.planned = m_values.planned;
    snapshot.saved = m_screen.savedOutputCount ? m_screen.savedOutputCount() : 0;
    snapshot.attempted = m_run.attempted();
    snapshot.phase = phase;
    snapshot.status = std::move(status);
    snapshot.outputFolderPath = m_values.batchFolder;
    snapshot.failures = m_values.failureLines;
    snapshot.completedFolderPaths = m_run.completedFolders();
    snapshot.folderCount = m_run.folderCount();
    snapshot.workloadLabel = m_values.workloadLabel;
    // Preflight failures are added here but not to `attempted`, so `failed` can be the higher of
    // the two.
    snapshot.failed = m_run.failed() + m_values.preflightFailures;
    snapshot.dpi = m_values.dpi;
    snapshot.rasterPagesDone = m_values.rasterPagesDone;
    snapshot.rasterPagesTotal = m_values.rasterPagesTotal;
    snapshot.elapsedSeconds = std::chrono::duration_cast<std::chrono::seconds>(now - m_startedAt).count();
    // False while no stop was noted. A stop noted at 10 s turns it true from 13 s on.
    snapshot.stopSlow = m_stopRequestedAt && now - *m_stopRequestedAt >= kSlowStop;
    snapshot.limitAdvice = m_values.limitAdvice;
    return snapshot;
}

void ExportProgress::publishProgress(ExportPhase phase, std::optional<QString> status)
{
    if (!isMounted())
        return;
    // The screen is asked first, so publishing a limit phase again does not repeat its state
    // update.
    if (isLimitStopPhase(phase) && m_screen.limitStopShown && !m_screen.limitStopShown() && m_screen.showLimitStop)
        m_screen.showLimitStop();
    if (phase == ExportPhase::working && m_run.stopRequested())
        phase = ExportPhase::stopping;
    if (!status)
        status = m_notifier->value().status;
    m_notifier->publish(buildSnapshot(phase, std::move(status)));
}

void ExportProgress::tickProgress()
{
    // Without this check, a tick after the end would publish the default `working` over the final
    // phase.
    if (isRunningPhase(m_notifier->value().phase))
        publishProgress();
}

void ExportProgress::noteStopRequested()
{
    // Later requests keep the first time, so pressing Stop again does not restart the slow-stop
    // wait.
    if (!m_stopRequestedAt)
        m_stopRequestedAt = m_clock();
    publishProgress();
}

void ExportProgress::onStopPressed()
{
    m_run.requestStop();
    noteStopRequested();
}

void ExportProgress::onStageStarted(ExportStageGroup group)
{
    // Checked outside showOrHold, so an output made ahead is cancelled at once and not only when
    // its updates are released.
    if (m_run.stopRequested())
        throw engine::JobCancelledException();
    showOrHold([this, group] {
        // Tested when the update is shown, which may be after a release, when the screen or the
        // running phase may be gone.
        if (!isMounted() || !isRunningPhase(m_notifier->value().phase))
            return;
        const QString label = stageGroupLabel(group);
        publishProgress(ExportPhase::working,
                        m_values.currentFileName ? *m_values.currentFileName + QStringLiteral(" · ") + label : label);
    });
}

RasterProgress ExportProgress::beginOutput(const QString& sourceFileName)
{
    showOrHold([this, sourceFileName] { m_values.currentFileName = sourceFileName; });
    auto lastReported = std::make_shared<int>(0);
    return [this, lastReported, sourceFileName](int pagesDone, int /*pagesTotal*/) {
        showOrHold([this, lastReported, sourceFileName, pagesDone] {
            // Reports are running totals per output, so only the difference is added: 3 and then 5
            // pages add 3 and 2.
            m_values.rasterPagesDone += pagesDone - *lastReported;
            *lastReported = pagesDone;
            publishProgress(ExportPhase::working,
                            sourceFileName + QStringLiteral(" · ") + stageGroupLabel(ExportStageGroup::render));
        });
    };
}

void ExportProgress::holdNextOutput()
{
    m_heldForNextOutput.emplace();
}

void ExportProgress::releaseNextOutput(bool show)
{
    if (!m_heldForNextOutput)
        return;
    // The queue is emptied before the replay, so an update arriving meanwhile shows directly and
    // does not grow the vector being looped over.
    std::vector<std::function<void()>> held = std::move(*m_heldForNextOutput);
    m_heldForNextOutput.reset();
    if (!show)
        return;
    for (const std::function<void()>& action : held)
        action();
}

void ExportProgress::showOrHold(std::function<void()> show)
{
    if (m_heldForNextOutput)
        m_heldForNextOutput->push_back(std::move(show));
    else
        show();
}

} // namespace dorvalink::exporting

#include "export/export_batch.h"

#include "common/async.h"
#include "common/errors.h"
#include "engine/pdf_errors.h"

#include <optional>

namespace dorvalink::exporting {
namespace {

enum class JobOutcome { completed, cancelled, failed };

JobOutcome outcomeOf(const std::exception_ptr& error)
{
    if (!error)
        return JobOutcome::completed;
    try {
        std::rethrow_exception(error);
    } catch (const engine::JobCancelledException&) {
        return JobOutcome::cancelled;
    } catch (...) {
        return JobOutcome::failed;
    }
}

// Marks the run finished however the batch leaves.
struct FinishOnExit {
    bool& finished;
    ~FinishOnExit() { finished = true; }
};

// The next job's making, started while the current output is saved.
struct MadeAhead {
    std::optional<QCoro::Task<ExportJobSave>> making;
    bool held = false; // what the job shows still waits for the lookahead's release
};

QCoro::Task<ExportJobSave> makeOrTakeAhead(const ExportJob& job, MadeAhead& ahead)
{
    if (!ahead.making)
        return job.make();
    QCoro::Task<ExportJobSave> making = std::move(*ahead.making);
    ahead.making.reset();
    return making;
}

// Makes the job's output (or takes the one made ahead) and saves it; while it is saved, the next job starts
// ahead when the lookahead allows it.
QCoro::Task<void> makeAndSave(const ExportJob& job, const ExportJob* next, const ExportRun& run,
                              const ExportLookAhead& lookAhead, MadeAhead& ahead)
{
    QCoro::Task<ExportJobSave> making = makeOrTakeAhead(job, ahead);
    const ExportJobSave save = co_await std::move(making);
    if (!save)
        co_return;
    // The save starts first, so its stages show before anything of the next job.
    QCoro::Task<void> saving = save();
    if (next && lookAhead.hold && !run.stopRequested()) {
        lookAhead.hold();
        ahead.held = true;
        ahead.making.emplace(next->make());
    }
    co_await std::move(saving);
}

// Drops an output made ahead of a run that ended before it: its making is awaited, its result and what it
// showed are let go.
QCoro::Task<void> dropMadeAhead(const ExportLookAhead& lookAhead, MadeAhead& ahead)
{
    if (ahead.held)
        lookAhead.release(false);
    if (!ahead.making)
        co_return;
    QCoro::Task<ExportJobSave> making = std::move(*ahead.making);
    ahead.making.reset();
    try {
        co_await std::move(making);
    } catch (...) {
    }
}

} // namespace

QCoro::Task<void> runExportBatch(std::shared_ptr<ExportRun> run, std::vector<ExportJobRef> jobs,
                                 ExportFailureHandler onFailure, std::function<void()> onProgress,
                                 ExportLookAhead lookAhead)
{
    if (run->m_started)
        throw StateError(QStringLiteral("An export batch can only run once."));
    if (jobs.size() > static_cast<std::size_t>(500))
        throw StateError(QStringLiteral("An export cannot exceed 500 output PDFs."));

    FinishOnExit finishOnExit{run->m_finished};
    run->m_started = true;
    run->m_planned = static_cast<int>(jobs.size());
    for (const ExportJobRef& job : jobs)
        run->planFolder(job->folderPath);
    onProgress();

    MadeAhead ahead;
    std::exception_ptr escaped;
    try {
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            const ExportJob& job = *jobs[i];
            // A job made ahead already passed this turn and check after the job before it was counted.
            if (!ahead.making) {
                co_await yieldToEventLoop();
                if (run->m_stopRequested)
                    break;
            }

            std::exception_ptr error;
            try {
                const ExportJob* next = i + 1 < jobs.size() ? jobs[i + 1].get() : nullptr;
                QCoro::Task<void> making = makeAndSave(job, next, *run, lookAhead, ahead);
                co_await std::move(making);
            } catch (...) {
                error = std::current_exception();
            }

            const JobOutcome outcome = outcomeOf(error);
            if (outcome == JobOutcome::completed) {
                ++run->m_completed;
                run->completeFolder(job.folderPath);
            } else if (outcome == JobOutcome::cancelled) {
                run->m_interrupted = true;
                run->m_stopRequested = true;
                ++run->m_attempted;
                onProgress();
                break;
            } else {
                ++run->m_failed;
                if (engine::isOutOfSpaceError(error)) {
                    run->m_diskFull = true;
                    run->m_stopRequested = true;
                }
                if (engine::isPdfLimitError(error)) {
                    run->m_limitStopped = true;
                    run->m_stopRequested = true;
                }
                try {
                    onFailure(job, error);
                } catch (...) {
                    ++run->m_attempted;
                    onProgress();
                    throw;
                }
            }
            ++run->m_attempted;
            onProgress();

            if (ahead.making) {
                co_await yieldToEventLoop();
                if (run->m_stopRequested)
                    break;
                lookAhead.release(true);
                ahead.held = false;
            }
        }
    } catch (...) {
        escaped = std::current_exception();
    }
    QCoro::Task<void> dropping = dropMadeAhead(lookAhead, ahead);
    co_await std::move(dropping);
    if (escaped)
        std::rethrow_exception(escaped);
}

} // namespace dorvalink::exporting

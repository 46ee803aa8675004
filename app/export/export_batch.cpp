#include "export/export_batch.h"

#include "common/async.h"
#include "common/errors.h"
#include "engine/pdf_errors.h"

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

} // namespace

QCoro::Task<void> runExportBatch(std::shared_ptr<ExportRun> run, std::vector<ExportJobRef> jobs,
                                 ExportFailureHandler onFailure, std::function<void()> onProgress)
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

    for (const ExportJobRef& job : jobs) {
        co_await yieldToEventLoop();
        if (run->m_stopRequested)
            break;

        std::exception_ptr error;
        try {
            co_await job->produce();
        } catch (...) {
            error = std::current_exception();
        }

        const JobOutcome outcome = outcomeOf(error);
        if (outcome == JobOutcome::completed) {
            ++run->m_completed;
            run->completeFolder(job->folderPath);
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
                onFailure(*job, error);
            } catch (...) {
                ++run->m_attempted;
                onProgress();
                throw;
            }
        }
        ++run->m_attempted;
        onProgress();
    }
}

} // namespace dorvalink::exporting

/*
 * Runs queued jobs one after another on a worker thread and sends their replies. submit enters a
 * job in both the queue and the map of unanswered jobs; the map lets cancel reach it after it has
 * left the queue, until its result is settled. The mutex guards both and the stop flag. execute
 * turns exceptions into encoded replies, so a failing operation does not end the thread.
 */
#include "lane.h"

#include "channel_io.h"
#include "engine_codec.h"
#include "engine_operations.h"
#include "fault_injection.h"

namespace folioforge {
namespace {

const std::vector<std::uint8_t> kFallbackFailureReply = codec::encodeFailureReply("Engine error");

// Makes the job the lane thread's running job for as long as it lives.
class RunningJob {
public:
    explicit RunningJob(JobCancellation* cancellation) { currentJob().cancellation = cancellation; }
    ~RunningJob() { currentJob().cancellation = nullptr; }
    RunningJob(const RunningJob&) = delete;
    RunningJob& operator=(const RunningJob&) = delete;
};

std::vector<std::uint8_t> failureReplyFor(const std::exception& error) noexcept
{
    try {
        return codec::encodeFailureReply(engineErrorText(error));
    } catch (...) {
        return fallbackFailureReply();
    }
}

} // namespace

const std::vector<std::uint8_t>& fallbackFailureReply() noexcept { return kFallbackFailureReply; }

// The thread is the last member declared in the class, so the queue, mutex and handles exist
// before run uses them.
Lane::Lane(std::int64_t id, ReplySender sendReply)
    : m_id(id), m_sendReply(sendReply), m_thread(faults::startThread([this] { run(); }))
{
}

Lane::~Lane()
{
    // The worker waits on m_wake and not on the jthread's stop token, so without this call the
    // join would never return.
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

void Lane::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
}

void Lane::submit(std::shared_ptr<LaneJob> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_unanswered[job->id] = job;
        try {
            m_queue.push_back(job);
        } catch (...) {
            // Not queued: the caller answers the job itself, so it must not stay known here.
            m_unanswered.erase(job->id);
            throw;
        }
    }
    m_wake.notify_one();
}

void Lane::cancel(std::int64_t jobId)
{
    std::lock_guard lock(m_mutex);
    if (auto found = m_unanswered.find(jobId); found != m_unanswered.end())
        found->second->cancellation.cancel();
}

void Lane::releaseChannel(void* buffer) { m_handles.detachChannel(buffer); }

void Lane::run()
{
    for (;;) {
        std::shared_ptr<LaneJob> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // Stopping takes precedence over waiting jobs: those still queued are neither run nor
            // answered by the lane.
            if (m_stopping)
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Runs without the mutex, so submit, cancel and stop stay usable during a long job.
        std::vector<std::uint8_t> reply = execute(*job);
        {
            std::lock_guard lock(m_mutex);
            // From here a cancel for this job finds nothing, since its reply is already decided.
            m_unanswered.erase(job->id);
        }
        if (!engineShuttingDown().load(std::memory_order_acquire))
            m_sendReply(job->replyPort, reply);
    }
}

std::vector<std::uint8_t> Lane::execute(LaneJob& job) noexcept
{
    try {
        // A dispose always runs, cancelled or not: the caller frees the handle's channel after any answer.
        const bool disposes = isDisposeRequest(job.request);
        if (!disposes && job.cancellation.isCancelled())
            return codec::encodeCancelledReply();
        // A dispose runs with no cancellation registered, so a cancel arriving meanwhile cannot
        // interrupt it through the running job.
        const RunningJob running(disposes ? nullptr : &job.cancellation);
        return runRequest(job, m_handles);
    } catch (const JobCancelled&) {
        try {
            return codec::encodeCancelledReply();
        } catch (...) {
            return fallbackFailureReply();
        }
    } catch (const std::exception& error) {
        return failureReplyFor(error);
    } catch (...) {
        return fallbackFailureReply();
    }
}

} // namespace folioforge

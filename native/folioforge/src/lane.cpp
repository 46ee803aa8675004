#include "lane.h"

#include "channel_io.h"
#include "engine_codec.h"
#include "engine_operations.h"

#include <qpdf/QPDFExc.hh>

namespace folioforge {

Lane::Lane(std::int64_t id, ReplySender sendReply) : m_id(id), m_sendReply(sendReply), m_thread([this] { run(); })
{
}

Lane::~Lane()
{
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
        m_queue.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void Lane::cancel(std::int64_t jobId)
{
    std::lock_guard lock(m_mutex);
    if (auto found = m_unanswered.find(jobId); found != m_unanswered.end())
        found->second->cancelled.store(true, std::memory_order_release);
}

void Lane::releaseChannel(void* buffer) { m_handles.detachChannel(buffer); }

void Lane::run()
{
    for (;;) {
        std::shared_ptr<LaneJob> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        std::vector<std::uint8_t> reply = execute(*job);
        {
            std::lock_guard lock(m_mutex);
            m_unanswered.erase(job->id);
        }
        if (!engineShuttingDown().load(std::memory_order_acquire))
            m_sendReply(job->replyPort, reply);
    }
}

std::vector<std::uint8_t> Lane::execute(LaneJob& job)
{
    // A dispose always runs, cancelled or not: the caller frees the handle's channel after any answer.
    const bool disposes = isDisposeRequest(job.request);
    if (!disposes && job.cancelled.load(std::memory_order_acquire))
        return codec::encodeCancelledReply();
    currentJob().cancelled = disposes ? nullptr : &job.cancelled;
    std::vector<std::uint8_t> reply;
    try {
        reply = runRequest(job, m_handles);
    } catch (const JobCancelled&) {
        reply = codec::encodeCancelledReply();
    } catch (const std::exception& error) {
        reply = codec::encodeFailureReply(engineErrorText(error));
    } catch (...) {
        reply = codec::encodeFailureReply("Engine error");
    }
    currentJob().cancelled = nullptr;
    return reply;
}

} // namespace folioforge

#pragma once

// One lane: a worker thread with a FIFO job queue and the documents and editors it has opened. qpdf objects
// never leave their lane's thread.

#include "engine_handles.h"
#include "folioforge.h"
#include "lane_job.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace folioforge {

using ReplySender = void (*)(std::int64_t port, const std::vector<std::uint8_t>& reply) noexcept;

// The failure reply made when the engine is loaded, for when memory is too short to make another.
const std::vector<std::uint8_t>& fallbackFailureReply() noexcept;

class Lane {
public:
    // Starts the lane's thread; throws std::system_error when it cannot start.
    Lane(std::int64_t id, ReplySender sendReply);
    ~Lane();
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

    std::int64_t id() const { return m_id; }
    // Queues the job, or throws and leaves nothing of it behind.
    void submit(std::shared_ptr<LaneJob> job);
    // Marks a queued or running job cancelled and wakes it when it waits on a channel; it is answered
    // with status 2 (unless it already answered).
    void cancel(std::int64_t jobId);
    // The caller is about to free a retained read buffer; no handle of this lane may read it again.
    void releaseChannel(void* buffer);
    // Stops taking jobs and ends the thread once the running job returns.
    void stop();

private:
    void run();
    std::vector<std::uint8_t> execute(LaneJob& job) noexcept;

    const std::int64_t m_id;
    const ReplySender m_sendReply;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<LaneJob>> m_queue;
    std::unordered_map<std::int64_t, std::shared_ptr<LaneJob>> m_unanswered;
    bool m_stopping = false;
    HandleTable m_handles;
    std::jthread m_thread;
};

} // namespace folioforge

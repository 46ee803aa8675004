// The engine's C entry points. Lanes live in one process-wide registry; at process exit the registry stops
// every lane and joins its thread. No entry point lets an exception out to its C caller.

#include "folioforge.h"

#include "channel_io.h"
#include "checked_narrow.h"
#include "engine_codec.h"
#include "fault_injection.h"
#include "folioforge_channel_layout.h"
#include "lane.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFLogger.hh>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace folioforge {
namespace {

std::atomic<folioforge_reply_poster> g_poster{nullptr};

void sendReply(std::int64_t port, const std::vector<std::uint8_t>& reply) noexcept
{
    if (auto post = g_poster.load(std::memory_order_acquire))
        post(port, reply.data(), static_cast<std::int64_t>(reply.size()));
}

// qpdf makes some of its process-wide objects on first use: its default logger, and the stand-in every
// object of a destroyed document turns into. Making them before the registry means they outlive it.
void makeQpdfGlobalsFirst()
{
    QPDFLogger::defaultLogger();
    QPDF document;
    document.emptyPDF();
    document.getRoot(); // one object read into the document, so that its end turns it into the stand-in
}

class LaneRegistry {
public:
    // The registry's destruction at exit may still dispose documents the caller never disposed (a viewer's
    // kept parse, or a run's kept source, while the app quits): qpdf's own globals must still be there.
    LaneRegistry() { makeQpdfGlobalsFirst(); }

    ~LaneRegistry()
    {
        engineShuttingDown().store(true, std::memory_order_release);
        std::map<std::int64_t, std::unique_ptr<Lane>> lanes;
        {
            std::lock_guard lock(m_mutex);
            lanes.swap(m_lanes);
        }
        for (auto& entry : lanes)
            entry.second->stop();
        lanes.clear(); // joins each thread
    }

    // Throws when the lane's thread cannot start; no lane is then registered.
    std::int64_t spawn()
    {
        std::lock_guard lock(m_mutex);
        const std::int64_t id = m_nextId;
        m_lanes.emplace(id, std::make_unique<Lane>(id, &sendReply));
        ++m_nextId;
        return id;
    }

    // Lanes are never removed before exit, so the pointer stays valid.
    Lane* find(std::int64_t id)
    {
        std::lock_guard lock(m_mutex);
        auto found = m_lanes.find(id);
        return found == m_lanes.end() ? nullptr : found->second.get();
    }

private:
    std::mutex m_mutex;
    std::map<std::int64_t, std::unique_ptr<Lane>> m_lanes;
    std::int64_t m_nextId = 1;
};

LaneRegistry& registry()
{
    static LaneRegistry instance;
    return instance;
}

// The job as the caller described it; throws when the description does not hold together.
std::shared_ptr<LaneJob> jobFromArguments(std::int64_t jobId, const std::uint8_t* request, std::int32_t requestLength,
                                          std::int32_t sourceCount, void* const* readBuffers,
                                          const folioforge_channel_callback* readCallbacks,
                                          const std::int64_t* sourceLengths, const std::uint8_t* retainFlags,
                                          std::int32_t sinkCount, void* const* writeBuffers,
                                          const folioforge_channel_callback* writeCallbacks, std::int64_t replyPort)
{
    const auto sources = checkedNarrow<std::size_t>(sourceCount);
    const auto sinks = checkedNarrow<std::size_t>(sinkCount);
    if ((sources > 0 && !(readBuffers && readCallbacks && sourceLengths && retainFlags)) ||
        (sinks > 0 && !(writeBuffers && writeCallbacks)))
        throw std::invalid_argument("channel arrays missing");
    faults::check(faults::Fault::allocation);
    auto job = std::make_shared<LaneJob>();
    job->id = jobId;
    job->replyPort = replyPort;
    if (request && requestLength > 0)
        job->request.assign(request, request + requestLength);
    job->sources.reserve(sources);
    for (std::size_t i = 0; i < sources; ++i)
        job->sources.push_back(ReadChannelRef{readBuffers[i], readCallbacks[i], sourceLengths[i], retainFlags[i] != 0});
    job->sinks.reserve(sinks);
    for (std::size_t i = 0; i < sinks; ++i)
        job->sinks.push_back(WriteChannelRef{writeBuffers[i], writeCallbacks[i]});
    return job;
}

// Answers a job that never reached a lane.
void refuseJob(std::int64_t replyPort, const char* reason) noexcept
{
    try {
        sendReply(replyPort, codec::encodeFailureReply(reason));
    } catch (...) {
        sendReply(replyPort, fallbackFailureReply());
    }
}

} // namespace
} // namespace folioforge

using namespace folioforge;

extern "C" {

__attribute__((visibility("default"))) int64_t lane_spawn(void) noexcept
{
    try {
        return registry().spawn();
    } catch (...) {
        return 0;
    }
}

__attribute__((visibility("default"))) void lane_submit(
    int64_t lane_id, int64_t job_id, const uint8_t* request, int32_t request_length, int32_t source_count,
    void* const* read_buffers, const folioforge_channel_callback* read_callbacks, const int64_t* source_lengths,
    const uint8_t* retain_flags, int32_t sink_count, void* const* write_buffers,
    const folioforge_channel_callback* write_callbacks, int64_t reply_port) noexcept
{
    // Every job is answered exactly once: by its lane, or here when it cannot reach one.
    try {
        Lane* lane = registry().find(lane_id);
        if (!lane) {
            refuseJob(reply_port, "unknown lane");
            return;
        }
        lane->submit(jobFromArguments(job_id, request, request_length, source_count, read_buffers, read_callbacks,
                                      source_lengths, retain_flags, sink_count, write_buffers, write_callbacks,
                                      reply_port));
    } catch (const std::bad_alloc&) {
        refuseJob(reply_port, "out of memory");
    } catch (const std::exception& error) {
        refuseJob(reply_port, error.what());
    } catch (...) {
        refuseJob(reply_port, "Engine error");
    }
}

__attribute__((visibility("default"))) void lane_job_cancel(int64_t lane_id, int64_t job_id) noexcept
{
    try {
        if (Lane* lane = registry().find(lane_id))
            lane->cancel(job_id);
    } catch (...) {
        // Only a lock can fail here; the job then runs to its end and is answered as usual.
    }
}

__attribute__((visibility("default"))) void lane_channel_release(int64_t lane_id, void* read_buffer) noexcept
{
    try {
        if (Lane* lane = registry().find(lane_id))
            lane->releaseChannel(read_buffer);
    } catch (...) {
    }
}

__attribute__((visibility("default"))) void channel_init_read(void* buffer) noexcept
{
    std::memset(buffer, 0, layout::kReadHeaderSize);
    initChannelSync(buffer, layout::kReadPrivateAt);
}

__attribute__((visibility("default"))) void channel_init_write(void* buffer) noexcept
{
    std::memset(buffer, 0, layout::kWriteHeaderSize);
    initChannelSync(buffer, layout::kWritePrivateAt);
}

__attribute__((visibility("default"))) void channel_destroy_read(void* buffer) noexcept
{
    destroyChannelSync(buffer, layout::kReadPrivateAt);
}

__attribute__((visibility("default"))) void channel_destroy_write(void* buffer) noexcept
{
    destroyChannelSync(buffer, layout::kWritePrivateAt);
}

__attribute__((visibility("default"))) void channel_signal_read(void* buffer) noexcept
{
    try {
        signalChannel(buffer, layout::kReadPrivateAt);
    } catch (...) {
    }
}

__attribute__((visibility("default"))) void channel_signal_write(void* buffer) noexcept
{
    try {
        signalChannel(buffer, layout::kWritePrivateAt);
    } catch (...) {
    }
}

__attribute__((visibility("default"))) void engine_register_reply_poster(folioforge_reply_poster post) noexcept
{
    g_poster.store(post, std::memory_order_release);
}

#ifdef FOLIOFORGE_FAULT_HOOKS
__attribute__((visibility("default"))) void folioforge_plan_faults(int32_t fault, int32_t count) noexcept
{
    faults::failNext(fault == 0 ? faults::Fault::threadStart : faults::Fault::allocation, count);
}
#endif

} // extern "C"

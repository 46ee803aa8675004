// The engine's C entry points. Lanes live in one process-wide registry; at process exit the registry stops
// every lane and joins its thread.

#include "folioforge.h"

#include "channel_io.h"
#include "engine_codec.h"
#include "folioforge_channel_layout.h"
#include "lane.h"

#include <qpdf/QPDFLogger.hh>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace folioforge {
namespace {

std::atomic<folioforge_reply_poster> g_poster{nullptr};

void sendReply(std::int64_t port, const std::vector<std::uint8_t>& reply)
{
    if (auto post = g_poster.load(std::memory_order_acquire))
        post(port, reply.data(), static_cast<std::int64_t>(reply.size()));
}

class LaneRegistry {
public:
    // qpdf makes its default logger on first use; making it first means it outlives this registry, whose
    // destruction at exit may still dispose documents the caller never disposed.
    LaneRegistry() { QPDFLogger::defaultLogger(); }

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

    std::int64_t spawn()
    {
        std::lock_guard lock(m_mutex);
        const std::int64_t id = m_nextId++;
        m_lanes.emplace(id, std::make_unique<Lane>(id, &sendReply));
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

} // namespace
} // namespace folioforge

using namespace folioforge;

extern "C" {

__attribute__((visibility("default"))) int64_t lane_spawn(void) { return registry().spawn(); }

__attribute__((visibility("default"))) void lane_submit(
    int64_t lane_id, int64_t job_id, const uint8_t* request, int32_t request_length, int32_t source_count,
    void* const* read_buffers, const folioforge_channel_callback* read_callbacks, const int64_t* source_lengths,
    const uint8_t* retain_flags, int32_t sink_count, void* const* write_buffers,
    const folioforge_channel_callback* write_callbacks, int64_t reply_port)
{
    auto job = std::make_shared<LaneJob>();
    job->id = job_id;
    job->replyPort = reply_port;
    if (request && request_length > 0)
        job->request.assign(request, request + request_length);
    for (int32_t i = 0; i < source_count; ++i)
        job->sources.push_back(
            ReadChannelRef{read_buffers[i], read_callbacks[i], source_lengths[i], retain_flags[i] != 0});
    for (int32_t i = 0; i < sink_count; ++i)
        job->sinks.push_back(WriteChannelRef{write_buffers[i], write_callbacks[i]});
    if (Lane* lane = registry().find(lane_id)) {
        lane->submit(std::move(job));
        return;
    }
    // Every job is answered, also one sent to a lane that does not exist.
    sendReply(reply_port, codec::encodeFailureReply("unknown lane"));
}

__attribute__((visibility("default"))) void lane_job_cancel(int64_t lane_id, int64_t job_id)
{
    if (Lane* lane = registry().find(lane_id))
        lane->cancel(job_id);
}

__attribute__((visibility("default"))) void lane_channel_release(int64_t lane_id, void* read_buffer)
{
    if (Lane* lane = registry().find(lane_id))
        lane->releaseChannel(read_buffer);
}

__attribute__((visibility("default"))) void channel_init_read(void* buffer)
{
    std::memset(buffer, 0, layout::kReadHeaderSize);
    initChannelSync(buffer, layout::kReadPrivateAt);
}

__attribute__((visibility("default"))) void channel_init_write(void* buffer)
{
    std::memset(buffer, 0, layout::kWriteHeaderSize);
    initChannelSync(buffer, layout::kWritePrivateAt);
}

__attribute__((visibility("default"))) void channel_destroy_read(void* buffer)
{
    destroyChannelSync(buffer, layout::kReadPrivateAt);
}

__attribute__((visibility("default"))) void channel_destroy_write(void* buffer)
{
    destroyChannelSync(buffer, layout::kWritePrivateAt);
}

__attribute__((visibility("default"))) void channel_signal_read(void* buffer)
{
    signalChannel(buffer, layout::kReadPrivateAt);
}

__attribute__((visibility("default"))) void channel_signal_write(void* buffer)
{
    signalChannel(buffer, layout::kWritePrivateAt);
}

__attribute__((visibility("default"))) void engine_register_reply_poster(folioforge_reply_poster post)
{
    g_poster.store(post, std::memory_order_release);
}

} // extern "C"

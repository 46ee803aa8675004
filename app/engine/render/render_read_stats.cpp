/*
 * Counts the reads made through a document's buffer and passes a snapshot of the totals to one
 * process-wide callback. The buffer bumps shared atomics, reportReadStats turns them into JSON,
 * and the scoped guard swaps the callback. Nested guards must end in reverse order, since each
 * puts back what it found.
 */
#include "engine/render/render_read_stats.h"

namespace dorvalink::engine {
namespace {

ReadStatsHook& hookSlot()
{
    static ReadStatsHook hook;
    return hook;
}

} // namespace

Json readStatsJson(const RenderReadCounters& counters)
{
    Json stats = Json::object();
    stats["requested"] = counters.requested.load();
    stats["completed"] = counters.completed.load();
    stats["failed"] = counters.failed.load();
    stats["pending"] = 0;
    return stats;
}

CountingReadBuffer::CountingReadBuffer(std::shared_ptr<RenderReadCounters> counters)
    : m_counters(std::move(counters))
{
}

qint64 CountingReadBuffer::readData(char* data, qint64 maxSize)
{
    ++m_counters->requested;
    const qint64 read = QBuffer::readData(data, maxSize);
    // A short read counts as failed even though it delivers data: asked for 4096 bytes with 100
    // left, it returns 100.
    ++(read == maxSize ? m_counters->completed : m_counters->failed);
    return read;
}

void reportReadStats(const RenderReadCounters& counters)
{
    const ReadStatsHook& hook = hookSlot();
    if (!hook)
        return;
    try {
        hook(readStatsJson(counters));
    } catch (...) {
        // Statistics never disturb rendering.
    }
}

ScopedReadStatsHook::ScopedReadStatsHook(ReadStatsHook hook) : m_previous(std::exchange(hookSlot(), std::move(hook))) {}

ScopedReadStatsHook::~ScopedReadStatsHook() { hookSlot() = std::move(m_previous); }

} // namespace dorvalink::engine

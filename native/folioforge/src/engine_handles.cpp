/*
 * Holds a handle by id for the lane's own lookups, and its source by channel buffer so that
 * another thread can cut the source off. add and dispose keep the two maps in step.
 */
#include "engine_handles.h"

#include <atomic>

namespace folioforge {
namespace {
std::int32_t nextHandleId()
{
    static std::atomic<std::int32_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

std::int32_t HandleTable::add(EngineHandle handle)
{
    const std::int32_t id = nextHandleId();
    {
        std::lock_guard lock(m_sourcesMutex);
        m_sources[handle.source->buffer()] = handle.source;
    }
    // The move empties handle.source, so the buffer map has to be filled before it.
    m_handles.emplace(id, std::move(handle));
    return id;
}

EngineHandle* HandleTable::find(std::int32_t id, HandleKind kind)
{
    auto found = m_handles.find(id);
    if (found == m_handles.end() || found->second.kind != kind)
        return nullptr;
    return &found->second;
}

bool HandleTable::dispose(std::int32_t id, HandleKind kind)
{
    auto found = m_handles.find(id);
    if (found == m_handles.end() || found->second.kind != kind)
        return false;
    {
        std::lock_guard lock(m_sourcesMutex);
        m_sources.erase(found->second.source->buffer());
    }
    // The lock is already released here, so tearing down a large document does not hold up
    // detachChannel.
    m_handles.erase(found);
    return true;
}

void HandleTable::detachChannel(void* buffer)
{
    std::lock_guard lock(m_sourcesMutex);
    if (auto found = m_sources.find(buffer); found != m_sources.end()) {
        found->second->detach();
        m_sources.erase(found);
    }
}

} // namespace folioforge

/*
 * Keeps entries in insertion order, so find scans them linearly and eviction takes the front;
 * insert does not look for an existing key, so callers try find first.
 */
#include "engine/stamp/stamp_image_cache.h"

namespace dorvalink::engine {

std::optional<SharedPromise<StampImage>> StampImageCache::find(const QString& key) const
{
    for (const auto& [entryKey, result] : m_entries) {
        if (entryKey == key)
            return result;
    }
    return std::nullopt;
}

void StampImageCache::insert(const QString& key, SharedPromise<StampImage> result)
{
    while (m_entries.size() >= kCapacity)
        m_entries.removeFirst();
    m_entries.append({key, std::move(result)});
}

} // namespace dorvalink::engine

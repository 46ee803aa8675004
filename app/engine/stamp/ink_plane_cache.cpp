/*
 * Keeps recent colour planes in a list ordered by use: a hit moves to the front, and an insertion
 * beyond the capacity drops the back.
 */
#include "engine/stamp/ink_plane_cache.h"

#include <algorithm>

namespace dorvalink::engine {

InkPlaneCache::InkPlaneCache(std::size_t capacity) : m_capacity(std::max<std::size_t>(capacity, 1)) {}

QByteArray InkPlaneCache::bytesFor(const InkPlaneKey& key, const std::function<QByteArray()>& make)
{
    // The alpha bits are cleared: inks 0x80FF0000 and 0xFFFF0000 both look up 0x00FF0000 and share
    // a plane.
    const InkPlaneKey colourOnly{key.pixelWidth, key.pixelHeight, key.ink & RGB_MASK};
    {
        std::lock_guard lock(m_mutex);
        const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                        [&](const Entry& entry) { return entry.key == colourOnly; });
        if (found != m_entries.end()) {
            m_entries.splice(m_entries.begin(), m_entries, found);
            return found->bytes;
        }
    }
    QByteArray bytes = make();
    if (bytes.isEmpty())
        return bytes;
    std::lock_guard lock(m_mutex);
    // The lock was free while make() ran, so another thread may have stored this key; a second
    // entry would waste a place.
    const bool madeMeanwhile = std::any_of(m_entries.begin(), m_entries.end(),
                                           [&](const Entry& entry) { return entry.key == colourOnly; });
    if (!madeMeanwhile) {
        m_entries.push_front({colourOnly, bytes});
        if (m_entries.size() > m_capacity)
            m_entries.pop_back();
    }
    return bytes;
}

InkPlaneCache& sharedInkPlaneCache()
{
    static InkPlaneCache cache(8);
    return cache;
}

} // namespace dorvalink::engine

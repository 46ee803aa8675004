/*
 * Keeps font buffers in order of use: a hit or a store moves its entry to the front, and trimming
 * cuts from the back.
 */
#include "engine/fonts/font_bytes_cache.h"

namespace dorvalink::engine {

std::optional<QByteArray> FontBytesCache::find(const QString& path, const FontFileStamp& stamp)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].path == path && m_entries[i].file.stamp == stamp) {
            m_entries.move(i, 0);
            return m_entries.first().file.bytes;
        }
    }
    return std::nullopt;
}

void FontBytesCache::store(const QString& path, const FontFileBytes& file)
{
    // Runs before the size test, so an outdated entry goes even when its replacement is too large
    // to keep.
    m_entries.removeIf([&](const Entry& entry) { return entry.path == path; });
    if (file.bytes.size() > kMaxTotalBytes)
        return;
    m_entries.prepend({path, file});
    std::int64_t total = 0;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        total += m_entries[i].file.bytes.size();
        // With sizes of 100, 50 and 20 MiB the total reaches 170 at index 2, so only the first two
        // stay.
        if (i >= kMaxEntries || total > kMaxTotalBytes) {
            m_entries.resize(i);
            break;
        }
    }
}

} // namespace dorvalink::engine

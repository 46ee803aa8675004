#pragma once

// The bytes of the few font files used most recently, by path, size and modification time. A preview that
// runs again with the same fonts then hands the stamp renderer the very same buffers, whose content
// hashes are remembered, instead of reading and hashing large files again. Lives on the UI thread.

#include "engine/fonts/font_file_reader.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace dorvalink::engine {

class FontBytesCache {
public:
    static constexpr qsizetype kMaxEntries = 4;
    static constexpr std::int64_t kMaxTotalBytes = 160LL * 1024 * 1024;

    std::optional<QByteArray> find(const QString& path, const FontFileStamp& stamp);
    // The most recent entry comes first; the oldest go when the limits would be passed.
    void store(const QString& path, const FontFileBytes& file);
    qsizetype size() const { return m_entries.size(); }

private:
    struct Entry {
        QString path;
        FontFileBytes file;
    };
    QList<Entry> m_entries;
};

} // namespace dorvalink::engine

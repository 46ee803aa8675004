#pragma once

// What installed font files cover, remembered by path, size and modification time, so that a fallback
// search does not read every installed font again for each preview. Lives on the UI thread.

#include "engine/fonts/font_coverage.h"
#include "engine/fonts/font_file_reader.h"

#include <QHash>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace dorvalink::engine {

// The code points a font file covers, kept as ranges without the file's bytes. Answers exactly as the
// lookup in the file would, including its range errors for a damaged format-4 table.
class CodePointCoverage {
public:
    static CodePointCoverage of(const FontCoverage& coverage);

    bool coversWholeText(const QString& text) const;

private:
    using Ranges = std::vector<std::pair<char32_t, char32_t>>;
    static bool contains(const Ranges& ranges, char32_t codePoint);

    Ranges m_covered;
    Ranges m_failing;
};

class FontCoverageCache {
public:
    std::shared_ptr<const CodePointCoverage> find(const QString& path, const FontFileStamp& stamp) const;
    // Replaces what was known of the path.
    void store(const QString& path, const FontFileStamp& stamp, std::shared_ptr<const CodePointCoverage> coverage);
    qsizetype size() const { return m_entries.size(); }

private:
    struct Entry {
        FontFileStamp stamp;
        std::shared_ptr<const CodePointCoverage> coverage;
    };
    QHash<QString, Entry> m_entries;
};

} // namespace dorvalink::engine

/*
 * Works out a font's coverage once as sorted ranges, so that texts can be tested without its
 * bytes. Candidate code points whose lookup throws RangeError are kept apart, and the text test
 * throws again when it meets one. The cache holds one summary per path and returns it only while
 * the file's stamp matches.
 */
#include "engine/fonts/font_coverage_cache.h"

#include "common/errors.h"

#include <algorithm>

namespace dorvalink::engine {
namespace {

// Expects ascending code points: 65, 66, 68 become 65-66 and 68-68. `contains` depends on the
// sorted, separate ranges this produces.
void extend(std::vector<std::pair<char32_t, char32_t>>& ranges, char32_t codePoint)
{
    if (!ranges.empty() && ranges.back().second + 1 == codePoint)
        ranges.back().second = codePoint;
    else
        ranges.emplace_back(codePoint, codePoint);
}

} // namespace

CodePointCoverage CodePointCoverage::of(const FontCoverage& coverage)
{
    CodePointCoverage summary;
    for (const auto& [first, last] : candidateCodePointRanges(coverage)) {
        for (char32_t codePoint = first;; ++codePoint) {
            try {
                if (fontCoversCodePoint(coverage, codePoint))
                    extend(summary.m_covered, codePoint);
            } catch (const RangeError&) {
                extend(summary.m_failing, codePoint);
            }
            // Tested after the body, so the inclusive `last` is examined too.
            if (codePoint == last)
                break;
        }
    }
    return summary;
}

bool CodePointCoverage::contains(const Ranges& ranges, char32_t codePoint)
{
    // Finds the first range that starts after the code point; only the one before it can contain
    // it. With 65-70 and 80-90, 75 is compared with 70 and rejected.
    const auto after = std::upper_bound(ranges.begin(), ranges.end(), codePoint,
                                        [](char32_t value, const auto& range) { return value < range.first; });
    return after != ranges.begin() && codePoint <= std::prev(after)->second;
}

bool CodePointCoverage::coversWholeText(const QString& text) const
{
    bool covered = true;
    forEachCodePoint(text, [&](char32_t codePoint, qsizetype, qsizetype) {
        if (!isPrintableCodePoint(codePoint))
            return true;
        if (contains(m_failing, codePoint))
            throw RangeError(QStringLiteral("The font's character map is cut short"));
        // An uncovered code point ends the walk with false before a later failing one can throw.
        covered = contains(m_covered, codePoint);
        return covered;
    });
    return covered;
}

std::shared_ptr<const CodePointCoverage> FontCoverageCache::find(const QString& path, const FontFileStamp& stamp) const
{
    const auto found = m_entries.constFind(path);
    if (found == m_entries.constEnd() || !(found->stamp == stamp))
        return nullptr;
    return found->coverage;
}

void FontCoverageCache::store(const QString& path, const FontFileStamp& stamp, std::shared_ptr<const CodePointCoverage> coverage)
{
    // Replaces the path's former entry, so a changed file does not leave its old summary behind.
    m_entries.insert(path, {stamp, std::move(coverage)});
}

} // namespace dorvalink::engine

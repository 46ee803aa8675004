// Feeds arbitrary bytes to the font coverage reader: loading must never fail, and a lookup either answers
// or fails with a range error (a format-4 table cut short). The sanitizers catch any read outside the data.
#include "common/errors.h"
#include "engine/fonts/font_coverage.h"
#include "engine/fonts/font_coverage_cache.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace dorvalink;
using namespace dorvalink::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const FontCoverage coverage = loadFontCoverage(bytes);
    static const char32_t probes[] = {0x0, 0x20, 0x41, 0x7F, 0xE9, 0x3042, 0xAC00, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
    for (const char32_t probe : probes) {
        try {
            fontCoversCodePoint(coverage, probe);
        } catch (const RangeError&) {
        }
    }
    // The remembered ranges evaluate every candidate code point; keep each run quick.
    std::int64_t candidates = 0;
    for (const auto& [first, last] : candidateCodePointRanges(coverage))
        candidates += std::int64_t(last) - first + 1;
    if (candidates <= 5'000) {
        try {
            CodePointCoverage::of(coverage).coversWholeText(QStringLiteral("Aé가😀"));
        } catch (const RangeError&) {
        }
    }
    return 0;
}

/*
 * Walks the text one code point at a time, picks a font role for each printable one and gathers
 * neighbours of equal role into a run. A change of role closes the open run, and the last one is
 * closed after the walk, so empty text gives an empty list.
 */
#include "engine/stamp/stamp_text_runs.h"

#include "common/errors.h"

namespace dorvalink::engine {

QList<StampTextRun> splitStampTextRuns(const QString& text, const std::optional<FontCoverage>& primaryCoverage,
                                       bool hasPrimaryFont, const std::optional<FontCoverage>& fallbackCoverage,
                                       bool hasFallbackFont)
{
    QList<StampTextRun> runs;
    StampTextRun current;
    forEachCodePoint(text, [&](char32_t codePoint, qsizetype index, qsizetype length) {
        // A character that needs no glyph keeps the open run's role. A leading line break
        // therefore has the systemDefault role: "\nA" with A in the primary font gives two runs,
        // "\n" and "A".
        StampFontRole role = current.role;
        if (isPrintableCodePoint(codePoint)) {
            if (primaryCoverage && fontCoversCodePoint(*primaryCoverage, codePoint))
                role = StampFontRole::primary;
            else if (fallbackCoverage && fontCoversCodePoint(*fallbackCoverage, codePoint))
                role = StampFontRole::fallback;
            else if (hasPrimaryFont || hasFallbackFont)
                throw StateError(QStringLiteral("선택한 글꼴과 대체 글꼴이 워터마크의 일부 문자를 지원하지 않습니다."));
            else
                role = StampFontRole::systemDefault;
        }
        if (!current.text.isEmpty() && role != current.role) {
            runs.append(current);
            current.text.clear();
        }
        current.text += QStringView(text).mid(index, length);
        current.role = role;
        return true;
    });
    if (!current.text.isEmpty())
        runs.append(current);
    return runs;
}

} // namespace dorvalink::engine

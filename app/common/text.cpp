/*
 * Measures, cuts and trims text by code point, although QString stores UTF-16 units. Counting and
 * cutting use the same pair test, so they agree on where a character ends.
 */
#include "common/text.h"

namespace dorvalink {

qsizetype codePointLength(const QString& text)
{
    qsizetype count = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        // A letter followed by an emoji is three units: the letter counts one, the pair is stepped
        // over as one, giving 2.
        if (text[i].isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

QString leadingCodePoints(const QString& text, qsizetype count)
{
    qsizetype end = 0;
    const qsizetype size = text.size();
    // A count of zero or less takes nothing and gives the empty text.
    for (qsizetype taken = 0; taken < count && end < size; ++taken) {
        if (text[end].isHighSurrogate() && end + 1 < size && text[end + 1].isLowSurrogate())
            ++end;
        ++end;
    }
    return text.left(end);
}

bool isTrimWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
        || c == 0x3000 || c == 0xFEFF;
}

QString trimText(const QString& text)
{
    // Every white-space character of the rule lies in the Basic Multilingual Plane.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimWhiteSpace(text[begin].unicode()))
        ++begin;
    // Stops at `begin`, so text that is all white space ends up empty.
    while (end > begin && isTrimWhiteSpace(text[end - 1].unicode()))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace dorvalink

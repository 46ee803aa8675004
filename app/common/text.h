#pragma once

#include <QString>

namespace dorvalink {

// Number of Unicode code points; a lone surrogate counts as one.
qsizetype codePointLength(const QString& text);

// The first `count` code points of `text` (all of it when it is shorter); a surrogate pair is never split.
QString leadingCodePoints(const QString& text, qsizetype count);

// Removes leading and trailing Unicode white space (tabs, line breaks, no-break and ideographic spaces,
// the byte-order mark). This is the one trim rule for names, ids and paths everywhere in the app.
QString trimText(const QString& text);

bool isTrimWhiteSpace(char32_t codePoint);

} // namespace dorvalink

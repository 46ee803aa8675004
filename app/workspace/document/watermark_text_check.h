#pragma once

// The rule for a watermark text the user typed, wherever it is typed (the quick input, a task row, a library
// row or column, the bulk add): trimmed, then 1 to 10,000 code points. The refusals' messages are Korean
// source texts, translated when shown.

#include <QString>

namespace dorvalink::workspace {

// The longest watermark text a user may type, in code points.
inline constexpr qsizetype kMaxWatermarkTextLength = 10'000;

enum class TypedTextVerdict { accepted, empty, tooLong };

// A typed text after trimming, and whether it may be stored.
struct TypedWatermarkText {
    QString text;
    TypedTextVerdict verdict = TypedTextVerdict::accepted;
};

TypedWatermarkText checkTypedWatermarkText(const QString& typed);

// An empty text where a new one is added.
QString emptyWatermarkTextMessage();
// A text over the limit.
QString watermarkTextTooLongMessage();
// Either refusal where an existing text is edited.
QString watermarkTextRangeMessage();

} // namespace dorvalink::workspace

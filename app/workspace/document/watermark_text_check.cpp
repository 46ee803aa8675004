/*
 * Trims a typed text, judges the trimmed form and supplies the messages for a refusal.
 */
#include "workspace/document/watermark_text_check.h"

#include "common/text.h"

namespace dorvalink::workspace {

TypedWatermarkText checkTypedWatermarkText(const QString& typed)
{
    // The verdict starts as accepted, and the text is returned even when refused; 10,000 code
    // points pass and 10,001 do not.
    TypedWatermarkText result{trimText(typed)};
    if (result.text.isEmpty())
        result.verdict = TypedTextVerdict::empty;
    else if (codePointLength(result.text) > kMaxWatermarkTextLength)
        result.verdict = TypedTextVerdict::tooLong;
    return result;
}

QString emptyWatermarkTextMessage()
{
    return QStringLiteral("빈 문구는 저장할 수 없습니다.");
}

QString watermarkTextTooLongMessage()
{
    return QStringLiteral("워터마크 문구는 10,000자 이하로 입력해주세요.");
}

QString watermarkTextRangeMessage()
{
    return QStringLiteral("문구는 1~10,000자로 입력해주세요.");
}

} // namespace dorvalink::workspace

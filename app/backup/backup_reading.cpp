/*
 * Reads typed values out of parsed backup JSON and turns each missing or unsuitable one into a
 * FormatError. A caller first decodes the bytes to an object, then pulls out its members by key;
 * the text, integer and list readers all refuse through one helper that puts the key in front of
 * the message.
 */
#include "backup/backup_reading.h"

#include "common/errors.h"
#include "common/text.h"
#include "data/json_fields.h"

#include <limits>

namespace dorvalink::backup {

namespace {

// Being [[noreturn]], it lets a reader end on a refusal without a return value.
[[noreturn]] void refuse(const char* key, const char* suffix)
{
    throw FormatError(QLatin1String(key) + QString::fromUtf8(suffix));
}

} // namespace

QString readRequiredText(const Json& object, const char* key)
{
    const Json* member = jsonMember(object, key);
    if (member != nullptr && member->is_string()) {
        QString text = trimText(jsonToQString(*member));
        if (!text.isEmpty())
            return text;
    }
    refuse(key, " 값이 없습니다.");
}

std::optional<qint64> jsonInteger(const Json& value)
{
    // Tested first because is_number_integer is also true for unsigned values, and reading
    // 9223372036854775808 as signed would wrap to a negative number.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<Json::number_unsigned_t>();
        if (unsignedValue > Json::number_unsigned_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(unsignedValue);
    }
    if (value.is_number_integer())
        return qint64(value.get<Json::number_integer_t>());
    return std::nullopt;
}

int readIntInRange(const Json& object, const char* key, int minimum, int maximum)
{
    const Json* member = jsonMember(object, key);
    const std::optional<qint64> value = member == nullptr ? std::nullopt : jsonInteger(*member);
    // Compared as 64-bit before narrowing; 4294967297 cast to int first would become 1 and could
    // pass.
    if (!value || *value < minimum || *value > maximum)
        refuse(key, " 값이 허용 범위를 벗어났습니다.");
    return int(*value);
}

// The reference points into `object`, which must outlive it.
const Json& readRequiredList(const Json& object, const char* key)
{
    const Json* member = jsonMember(object, key);
    if (member == nullptr || !member->is_array())
        refuse(key, " 목록이 없습니다.");
    return *member;
}

QStringList readTextList(const Json& object, const char* key)
{
    std::optional<QStringList> texts = data::textsOfList(readRequiredList(object, key));
    if (!texts)
        refuse(key, " 목록이 잘못되었습니다.");
    return std::move(*texts);
}

Json decodeBackupJsonObject(QByteArrayView utf8)
{
    const QString damaged = QStringLiteral("백업 JSON이 손상되었습니다.");
    if (!utf8.isValidUtf8())
        throw FormatError(damaged);
    Json value;
    try {
        // Wraps the bytes without copying, so the view must stay valid during the parse.
        value = parseJson(QByteArray::fromRawData(utf8.data(), utf8.size()));
    } catch (const FormatError&) {
        // Replaces the parser's own message with the fixed one.
        throw FormatError(damaged);
    }
    if (!value.is_object())
        throw FormatError(damaged);
    return value;
}

} // namespace dorvalink::backup

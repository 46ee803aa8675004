/*
 * Reads members of parsed JSON by key and type-checks them before converting. The required readers
 * treat a missing member like one of the wrong type and raise a TypeError naming the key; the
 * optional ones accept missing or null but still reject any other type. The list and number
 * helpers report a mismatch as none, which leaves the choice of error to their caller.
 */
#include "data/json_fields.h"

#include "common/errors.h"

namespace dorvalink::data {

namespace {

[[noreturn]] void throwWrongType(const char* key, const char* expected)
{
    throw TypeError(QStringLiteral("\"%1\" must be %2").arg(QLatin1String(key), QLatin1String(expected)));
}

} // namespace

// Hands back the argument itself, not a copy, so the result is valid only as long as the value
// passed in.
const Json& requireObject(const Json& value, const char* what)
{
    if (!value.is_object())
        throw TypeError(QStringLiteral("%1 must be a JSON object").arg(QLatin1String(what)));
    return value;
}

QString requireText(const Json& object, const char* key)
{
    const Json* member = jsonMember(object, key);
    if (member == nullptr || !member->is_string())
        throwWrongType(key, "a text");
    return jsonToQString(*member);
}

std::optional<QString> optionalText(const Json& object, const char* key)
{
    const Json* member = jsonMember(object, key);
    if (isAbsentOrNull(member))
        return std::nullopt;
    if (!member->is_string())
        throwWrongType(key, "a text");
    return jsonToQString(*member);
}

bool requireBool(const Json& object, const char* key)
{
    const Json* member = jsonMember(object, key);
    if (member == nullptr || !member->is_boolean())
        throwWrongType(key, "a boolean");
    return member->get<bool>();
}

bool optionalBool(const Json& object, const char* key, bool fallback)
{
    const Json* member = jsonMember(object, key);
    if (isAbsentOrNull(member))
        return fallback;
    // The fallback covers only missing and null: a stored text "true" throws here instead of being
    // replaced by it.
    if (!member->is_boolean())
        throwWrongType(key, "a boolean");
    return member->get<bool>();
}

const Json& requireArray(const Json& object, const char* key)
{
    const Json* member = jsonMember(object, key);
    if (member == nullptr || !member->is_array())
        throwWrongType(key, "a list");
    return *member;
}

std::optional<QStringList> textsOfList(const Json& list)
{
    QStringList texts;
    texts.reserve(qsizetype(list.size()));
    for (const Json& element : list) {
        if (!element.is_string())
            return std::nullopt;
        texts.append(jsonToQString(element));
    }
    return texts;
}

QStringList requireTextList(const Json& object, const char* key)
{
    std::optional<QStringList> texts = textsOfList(requireArray(object, key));
    if (!texts)
        throwWrongType(key, "a list of texts");
    return std::move(*texts);
}

std::optional<double> jsonNumber(const Json& value)
{
    // The parser keeps 1 as unsigned, -1 as signed and 1.0 as real, so all three types need a
    // case. Integers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992.
    switch (value.type()) {
    case Json::value_t::number_integer:
        return double(value.get<Json::number_integer_t>());
    case Json::value_t::number_unsigned:
        return double(value.get<Json::number_unsigned_t>());
    case Json::value_t::number_float:
        return value.get<Json::number_float_t>();
    default:
        return std::nullopt;
    }
}

} // namespace dorvalink::data

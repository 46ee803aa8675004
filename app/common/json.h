#pragma once

#include "common/errors.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace dorvalink {

// JSON value that keeps the order of object keys and tells integers (1) from reals (1.0).
using Json = nlohmann::ordered_json;

// Deepest nesting accepted from outside text; deeper input is refused before it is built.
inline constexpr int kMaxJsonDepth = 256;

// Text that is not JSON, or is nested too deeply. Its message is the parser's own detail, not a user
// message.
class JsonSyntaxError : public FormatError {
public:
    using FormatError::FormatError;
};

// Parses UTF-8 JSON text. Malformed or too deeply nested input raises a JsonSyntaxError.
Json parseJson(const QByteArray& utf8);
Json parseJson(const QString& text);

// Compact text form (no spaces), non-ASCII characters written as they are.
QString dumpJson(const Json& value);
QByteArray dumpJsonUtf8(const Json& value);

Json jsonString(const QString& text);
QString jsonToQString(const Json& stringValue);

// The member under `key`, or nullptr when `object` is not an object or has no such key.
const Json* jsonMember(const Json& object, const char* key);

// True when the key is missing or holds null.
bool isAbsentOrNull(const Json* member);

} // namespace dorvalink

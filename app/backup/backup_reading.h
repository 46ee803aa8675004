#pragma once

// Reading steps shared by the backup's manifest, container header and workspace.json. Each refuses with a
// FormatError carrying a fixed Korean message built from the key.

#include "common/json.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace dorvalink::backup {

// The value trimmed; it must be a text that is not blank once trimmed, else "<key> 값이 없습니다.".
QString readRequiredText(const Json& object, const char* key);

// A JSON integer as a number (1.0 is not an integer); none for every other value and for integers past
// the signed 64-bit range.
std::optional<qint64> jsonInteger(const Json& value);

// A JSON integer (1.0 is not one) from `minimum` to `maximum`, else "<key> 값이 허용 범위를 벗어났습니다.".
int readIntInRange(const Json& object, const char* key, int minimum, int maximum);

// A JSON list, else "<key> 목록이 없습니다.".
const Json& readRequiredList(const Json& object, const char* key);
// A JSON list of texts; an element of another type gives "<key> 목록이 잘못되었습니다.".
QStringList readTextList(const Json& object, const char* key);

// Strict UTF-8 JSON whose top level is an object, else "백업 JSON이 손상되었습니다.". The nesting cap of the
// app's JSON reader applies.
Json decodeBackupJsonObject(QByteArrayView utf8);

} // namespace dorvalink::backup

#pragma once

#include "common/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace dorvalink::data {

// Typed access to the members of stored records. Stored text comes from outside (preferences, backups),
// so every member is type-checked before it is read; a wrong type raises a TypeError naming the key,
// never a nlohmann exception.

// The object itself; a TypeError naming `what` when `value` is no object.
const Json& requireObject(const Json& value, const char* what);

QString requireText(const Json& object, const char* key);
// A text or missing/null; none for missing/null.
std::optional<QString> optionalText(const Json& object, const char* key);
bool requireBool(const Json& object, const char* key);
// A boolean or missing/null; `fallback` for missing/null.
bool optionalBool(const Json& object, const char* key, bool fallback);
const Json& requireArray(const Json& object, const char* key);
// A list whose every element is a text.
QStringList requireTextList(const Json& object, const char* key);
// The elements of a JSON list when every one is a text; none otherwise.
std::optional<QStringList> textsOfList(const Json& list);

// Any JSON number (signed, unsigned or real) as a double; none for every other type.
std::optional<double> jsonNumber(const Json& value);

} // namespace dorvalink::data

#pragma once

// UTC times as the release check writes and reads them: ISO 8601 extended form with fractional seconds
// and "Z" ("2026-03-01T09:30:00.000Z"). Reading is strict: the text must match that form (any number of
// fraction digits) and name a real calendar time, so a 30th of February or an hour of 24 is refused.

#include <QDateTime>
#include <QString>

#include <optional>

namespace dorvalink::account {

// Whether the text has the form, whatever the numbers in it.
bool matchesUtcTimestampForm(const QString& text);
std::optional<QDateTime> parseUtcTimestampText(const QString& text);
QString formatUtcTimestamp(const QDateTime& time);

} // namespace dorvalink::account

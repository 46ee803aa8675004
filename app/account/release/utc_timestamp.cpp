/*
 * Turns UTC timestamp text into a QDateTime and back. The form test and the parser share one
 * pattern; the parser then checks the calendar and clock ranges that a digit pattern cannot
 * express.
 */
#include "account/release/utc_timestamp.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace dorvalink::account {

namespace {

const QRegularExpression& timestampPattern()
{
    // Built on the first call and reused after that. \A and \z tie the pattern to the whole text,
    // so even a trailing newline is refused.
    static const QRegularExpression pattern(QStringLiteral(
        R"(\A([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:\.([0-9]+))?Z\z)"));
    return pattern;
}

} // namespace

bool matchesUtcTimestampForm(const QString& text)
{
    return timestampPattern().match(text).hasMatch();
}

std::optional<QDateTime> parseUtcTimestampText(const QString& text)
{
    const QRegularExpressionMatch match = timestampPattern().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int year = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    const int day = match.captured(3).toInt();
    const int hour = match.captured(4).toInt();
    const int minute = match.captured(5).toInt();
    const int second = match.captured(6).toInt();
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return std::nullopt;
    // Milliseconds are what a QDateTime keeps; further digits are dropped.
    const int milliseconds = match.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    // By now a fraction of .5 has become 500, .1239 has become 123, and a missing one 0.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, milliseconds), QTimeZone::utc());
}

QString formatUtcTimestamp(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace dorvalink::account

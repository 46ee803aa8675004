/*
 * Turns version text into four 16-bit parts and back. Parsing narrows step by step: the pattern
 * fixes the shape, versionPart the range, and the calendar check refuses impossible dates.
 */
#include "account/release/package_version.h"

#include <QDate>
#include <QRegularExpression>

namespace dorvalink::account {

namespace {

constexpr qulonglong kMaxPart = 65'535;
constexpr int kFirstDateVersion = 2020;

// Digits too long for 64 bits make toULongLong fail, and 65536 fails the limit; without that test
// the cast would wrap it to 0.
std::optional<std::uint16_t> versionPart(const QString& digits)
{
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok);
    if (!ok || value > kMaxPart)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// From 2020 on, a version whose middle part can be a month is a date: its day must exist in that month.
bool isDateShaped(const PackageVersion& version)
{
    return version.major >= kFirstDateVersion && version.minor >= 1 && version.minor <= 12 && version.patch >= 1
           && version.patch <= 31;
}

} // namespace

std::optional<PackageVersion> parsePackageVersion(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // \z matches only at the very end, so a trailing newline is refused, which $ would let
    // through.
    static const QRegularExpression pattern(
        QStringLiteral(R"(\A(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\+([1-9][0-9]*)\z)"));
    const QRegularExpressionMatch match = pattern.match(*text);
    if (!match.hasMatch())
        return std::nullopt;
    std::optional<std::uint16_t> parts[4];
    for (int index = 0; index < 4; ++index) {
        parts[index] = versionPart(match.captured(index + 1));
        if (!parts[index])
            return std::nullopt;
    }
    const PackageVersion version{*parts[0], *parts[1], *parts[2], *parts[3]};
    if (version.build < 1)
        return std::nullopt;
    // 2024.2.30 looks like a date and is refused, since February has no such day; 2024.13.1 has no
    // possible month, so it passes as an ordinary version.
    if (isDateShaped(version) && !QDate::isValid(version.major, version.minor, version.patch))
        return std::nullopt;
    if (formatPackageVersion(version) != *text)
        return std::nullopt;
    return version;
}

QString formatVersionCore(const PackageVersion& version)
{
    return QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.patch);
}

QString formatPackageVersion(const PackageVersion& version)
{
    return formatVersionCore(version) + QLatin1Char('+') + QString::number(version.build);
}

} // namespace dorvalink::account

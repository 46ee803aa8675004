#pragma once

// A release's version: major.minor.patch and a build number, each 0 to 65,535 (the build at least 1).
// Its full form is "major.minor.patch+build", its core form leaves "+build" off. Versions from 2020 on
// that read as a date (year.month.day) must name a real day.

#include <QString>

#include <cstdint>
#include <optional>

namespace dorvalink::account {

struct PackageVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t patch = 0;
    std::uint16_t build = 1;

    friend bool operator==(const PackageVersion&, const PackageVersion&) = default;
};

// None unless the text is exactly a full form written without leading zeros.
std::optional<PackageVersion> parsePackageVersion(const std::optional<QString>& text);
QString formatPackageVersion(const PackageVersion& version);
QString formatVersionCore(const PackageVersion& version);

} // namespace dorvalink::account

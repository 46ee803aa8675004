/*
 * Gives the release enums their text names, reads architecture names back, and builds the
 * installed app's description from its package data.
 */
#include "account/release/release_check_types.h"

#include "common/app_version.h"

namespace dorvalink::account {

QString textForm(UpdateStatus status)
{
    // Indexed by the enum's numeric value, so the names must stay in the order of UpdateStatus,
    // and a new status needs its name at the same position.
    static const char* const names[] = {
        "available",   "current",       "noUpdate",      "pending",
        "unavailable", "metadataError", "currentVersionUnknown", "architectureUnknown",
        "unsupportedWindows", "unsupportedPlatform", "cooldown", "suppressed",
    };
    return QStringLiteral("UpdateStatus.") + QLatin1String(names[static_cast<int>(status)]);
}

QString textForm(InstalledPlatform platform)
{
    switch (platform) {
    case InstalledPlatform::macos:
        return QStringLiteral("InstalledPlatform.macos");
    case InstalledPlatform::windows:
        return QStringLiteral("InstalledPlatform.windows");
    case InstalledPlatform::linux:
        break;
    }
    return QStringLiteral("InstalledPlatform.linux");
}

QString releaseArchName(ReleaseArch arch)
{
    return arch == ReleaseArch::x64 ? QStringLiteral("x64") : QStringLiteral("arm64");
}

// The comparison is exact: "X64" gives none.
std::optional<ReleaseArch> releaseArchFromName(const QString& name)
{
    if (name == QLatin1String("x64"))
        return ReleaseArch::x64;
    if (name == QLatin1String("arm64"))
        return ReleaseArch::arm64;
    return std::nullopt;
}

InstalledAppInfo loadInstalledAppInfo()
{
    const PackageInfo package = installedPackageInfo();
    InstalledAppInfo info;
    // With this platform the release service answers a check without sending a query.
    info.platform = InstalledPlatform::linux;
    // Version 1.4.2 with build number 17 is parsed as "1.4.2+17"; parts that do not form a valid
    // full version give none.
    info.version = parsePackageVersion(package.version + QLatin1Char('+') + package.buildNumber);
    return info;
}

} // namespace dorvalink::account

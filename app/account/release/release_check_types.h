#pragma once

// The release check's values: what is installed, and the status a check ends with.

#include "account/release/package_version.h"

#include <QString>

#include <optional>

// GNU dialects of C++ define `linux` as 1, and Qt's moc reads the compiler's built-in macros.
#ifdef linux
#undef linux
#endif

namespace dorvalink::account {

// Only a Windows installation reads the release documents; every other system answers unsupportedPlatform
// without a request.
enum class InstalledPlatform { macos, windows, linux };
enum class ReleaseArch { x64, arm64 };

enum class UpdateStatus {
    available,
    current,
    noUpdate,
    pending,
    unavailable,
    metadataError,
    currentVersionUnknown,
    architectureUnknown,
    unsupportedWindows,
    unsupportedPlatform,
    cooldown,
    suppressed,
};

struct ReleaseCheckResult {
    UpdateStatus status = UpdateStatus::unavailable;
    friend bool operator==(const ReleaseCheckResult&, const ReleaseCheckResult&) = default;
};

struct InstalledAppInfo {
    InstalledPlatform platform = InstalledPlatform::linux;
    std::optional<PackageVersion> version;
    std::optional<ReleaseArch> architecture;
};

// "UpdateStatus.available", "InstalledPlatform.linux", …
QString textForm(UpdateStatus status);
QString textForm(InstalledPlatform platform);
// "x64" or "arm64", as the release documents name them.
QString releaseArchName(ReleaseArch arch);
std::optional<ReleaseArch> releaseArchFromName(const QString& name);

// This installation: Linux, the build's version and build number, no architecture.
InstalledAppInfo loadInstalledAppInfo();

} // namespace dorvalink::account

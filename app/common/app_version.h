#pragma once

// The installed application's version and build number, as the build gave them (the project's version
// and the build-number setting). The app information dialog, the release check and the host read them here.

#include <QString>

namespace dorvalink {

struct PackageInfo {
    QString version;     // "major.minor.patch"
    QString buildNumber; // a whole number, at least 1
};

PackageInfo installedPackageInfo();

} // namespace dorvalink

/*
 * Converts the build's Latin-1 version and build-number constants to QString.
 */
#include "common/app_version.h"

#include "common/build_settings.h"

namespace dorvalink {

PackageInfo installedPackageInfo()
{
    return {QString::fromLatin1(build::kAppVersion), QString::fromLatin1(build::kBuildNumber)};
}

} // namespace dorvalink

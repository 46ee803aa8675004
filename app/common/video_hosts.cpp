/*
 * Reads the video hosts from build settings; the page hosts are one semicolon-separated string
 * whose empty pieces are dropped.
 */
#include "common/video_hosts.h"

#include "common/build_settings.h"

namespace dorvalink {

QStringList videoPageHosts()
{
    return QString::fromUtf8(build::kVideoHosts).split(u';', Qt::SkipEmptyParts);
}

QString videoImageHost()
{
    return QString::fromUtf8(build::kVideoImageHost);
}

} // namespace dorvalink

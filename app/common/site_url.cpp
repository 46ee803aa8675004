/*
 * Builds https addresses from the host compiled into the build settings, with the path and any
 * query supplied by the caller.
 */
#include "common/site_url.h"

#include "common/build_settings.h"

namespace dorvalink {

QString siteHost()
{
    return QString::fromUtf8(build::kSiteHost);
}

QUrl siteUrl(const QString& path, const QUrlQuery& query)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(siteHost());
    url.setPath(path);
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

} // namespace dorvalink

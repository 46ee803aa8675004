/*
 * Tests an address step by step and refuses it at the first rule it breaks; the thumbnail flag
 * selects which video hosts count beside the site's own.
 */
#include "shell/help/trusted_help_url.h"

#include "common/site_url.h"
#include "common/video_hosts.h"

namespace dorvalink::shell {

bool isTrustedHelpUrl(const QUrl& url, bool thumbnail)
{
    if (!url.isValid() || url.scheme() != u"https" || !url.userInfo().isEmpty())
        return false;
    // port() is -1 when none is written.
    if (url.port() != -1 && url.port() != 443)
        return false;
    if (url.hasFragment() && !url.fragment().isEmpty())
        return false;
    const QString host = url.host();
    if (host.isEmpty())
        return false;
    if (host == siteHost())
        return true;
    return thumbnail ? host == videoImageHost() : videoPageHosts().contains(host);
}

} // namespace dorvalink::shell

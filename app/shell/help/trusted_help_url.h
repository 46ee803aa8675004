#pragma once

// The only addresses the in-app guide may use: https on the default port, no user information, no
// fragment, on a short list of hosts. The video list (what a help video may open) is the product web site
// and the video service's page hosts; the thumbnail list (what the app itself downloads: the guide and the
// preview images) is the web site and the video service's image host.

#include <QUrl>

namespace dorvalink::shell {

bool isTrustedHelpUrl(const QUrl& url, bool thumbnail = false);

} // namespace dorvalink::shell

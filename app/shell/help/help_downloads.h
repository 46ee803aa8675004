#pragma once

// The in-app guide's downloads: the guide document and the videos' preview images. Each is one bounded GET
// on a client of its own (no redirect followed, the body capped while it arrives, one deadline for the
// whole exchange), and only from the trusted thumbnail hosts.

#include "common/json.h"
#include "platform/network_access.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QUrl>

#include <chrono>

namespace dorvalink::shell {

inline constexpr qint64 kHelpResourceMaxBytes = 2 * 1024 * 1024;
inline constexpr qint64 kAppGuideMaxBytes = 32 * 1024;
// The guide's whole fetch; a slower guide is given up and the built-in entry shows.
inline constexpr std::chrono::milliseconds kAppGuideDeadline{3'000};
inline constexpr std::chrono::milliseconds kHelpThumbnailDeadline{10'000};

// The body of a 200 answer. Raises FormatError "untrusted resource" for an address off the list,
// "resource unavailable" for any other status (a redirect among them), "resource too large" for a body
// declared or grown past the cap (the download stops there), and passes network failures on.
QCoro::Task<QByteArray> downloadTrustedResource(QUrl url, qint64 maxBodyBytes, std::chrono::milliseconds deadline,
                                                platform::NetworkAccessFactory makeNetwork);

// The guide document of the product web site ("/api/app-guide"): strict UTF-8 JSON, an object
// (FormatError "invalid guide" otherwise).
QCoro::Task<Json> fetchAppGuideJson(platform::NetworkAccessFactory makeNetwork);

} // namespace dorvalink::shell

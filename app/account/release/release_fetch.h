#pragma once

// Asking the download server for the release status: the stable-channel pointer, then the manifest it
// names, both through the bounded download (official https address only, no redirects, at most
// 262,144 bytes while the body arrives) and under one deadline shared by the two requests.

#include "account/release/release_check_types.h"
#include "platform/http_request.h"
#include "platform/network_access.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

namespace dorvalink::account {

inline constexpr std::chrono::milliseconds kReleaseQueryBudget{10'000};

// True only for https on the release host, port 443 (written or implied), without user information,
// query or fragment.
bool isOfficialReleaseUrl(const QString& address);

struct ReleaseFetchOptions {
    platform::NetworkAccessFactory makeNetwork = platform::makeSystemNetworkAccess;
    // Shared by both requests.
    std::chrono::milliseconds budget = kReleaseQueryBudget;
};

// One guarded GET. Raises ReleaseMetadataException for an address that is not official (before any
// connection), a redirect and a body over the cap; HttpTransportError when no answer came in time.
QCoro::Task<platform::HttpResponse> fetchReleaseDocument(QString address, std::chrono::milliseconds timeout,
                                                         platform::NetworkAccessFactory makeNetwork);

// The two downloads and the status they give; raises ReleaseMetadataException or transport errors.
QCoro::Task<UpdateStatus> fetchReleaseStatus(InstalledAppInfo installed, ReleaseFetchOptions options);

// Never fails: a broken document gives metadataError, anything else that goes wrong unavailable. Only a
// Windows installation sends a request.
QCoro::Task<UpdateStatus> queryReleaseStatus(InstalledAppInfo installed, ReleaseFetchOptions options = {});

// How the release check service asks for the status (tests hand in their own).
using ReleaseStatusQuery = std::function<QCoro::Task<UpdateStatus>(InstalledAppInfo installed)>;
ReleaseStatusQuery networkReleaseStatusQuery(ReleaseFetchOptions options = {});

} // namespace dorvalink::account

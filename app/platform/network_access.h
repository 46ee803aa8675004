#pragma once

// Where a network service gets its QNetworkAccessManager. Services take a factory instead of making the
// manager themselves, so that tests can send the service's real (https) addresses to a local server.

#include <QNetworkAccessManager>

#include <functional>
#include <memory>

namespace dorvalink::platform {

using NetworkAccessFactory = std::function<std::unique_ptr<QNetworkAccessManager>()>;

// A plain manager with the system's proxy settings.
std::unique_ptr<QNetworkAccessManager> makeSystemNetworkAccess();

} // namespace dorvalink::platform

/*
 * Creates a parentless network manager that the returned pointer alone owns.
 */
#include "platform/network_access.h"

namespace dorvalink::platform {

std::unique_ptr<QNetworkAccessManager> makeSystemNetworkAccess()
{
    return std::make_unique<QNetworkAccessManager>();
}

} // namespace dorvalink::platform

#pragma once

// A download of one small document (release information, help): a GET through the bounded HTTP exchange
// on a network manager made for this request alone and released with it, asking for the body exactly as
// the server stores it. Qt inflates compressed bodies only when it chose the encoding itself; naming
// "identity" keeps the byte limit on what actually arrives. Redirects come back as they are, like every
// other status.

#include "platform/http_request.h"
#include "platform/network_access.h"

#include <QCoro/QCoroTask>
#include <QUrl>

namespace dorvalink::platform {

struct BoundedGetRequest {
    QUrl url;
    // Sent after "Accept-Encoding: identity".
    HttpHeaders headers;
    HttpLimits limits;
};

// Throws HttpTransportError like sendHttpRequest.
QCoro::Task<HttpResponse> boundedGet(BoundedGetRequest request, NetworkAccessFactory makeNetwork);

} // namespace dorvalink::platform

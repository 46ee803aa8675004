#pragma once

// One HTTP exchange with hard limits, for the app's small JSON services (the account backend, the
// release documents). Qt's own transfer time-out only measures silence, so a server that drips a byte
// now and then would hold a request for ever; here every request has a deadline for the whole
// exchange and a cap on the body, and redirects are never followed: a 3xx comes back as it is.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QUrl>

#include <chrono>
#include <stdexcept>

class QNetworkAccessManager;

namespace dorvalink::platform {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    // The first header of that name (any case), or an empty array.
    QByteArray header(QByteArrayView name) const;
};

struct HttpLimits {
    std::chrono::milliseconds deadline{15'000};
    qint64 maxBodyBytes = 1 << 20;
};

// The exchange produced no HTTP answer to use: no connection, a broken one, the deadline passed, or the
// body passed the cap. The message is for logs (English) and never holds request data.
class HttpTransportError : public std::runtime_error {
public:
    enum class Reason { network, deadline, bodyTooLarge };
    HttpTransportError(Reason reason, const std::string& message) : std::runtime_error(message), m_reason(reason) {}
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

// Sends the request through `network` and gives the answer of any status. Throws HttpTransportError.
// The manager must outlive the exchange.
QCoro::Task<HttpResponse> sendHttpRequest(QNetworkAccessManager& network, HttpRequest request,
                                          HttpLimits limits = {});

} // namespace dorvalink::platform

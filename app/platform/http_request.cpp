/*
 * Runs one HTTP exchange as a coroutine and turns its end into either a response or a typed
 * exception. The request is copied into Qt's form and sent, then a timer and two reply signals
 * watch it while the coroutine waits for the reply to finish. These callbacks share a small record
 * with the coroutine: they gather the body there and note why they aborted. After the wait the
 * order of checks matters: the noted reason first, then the connection, then the bytes still
 * unread.
 */
#include "platform/http_request.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>
#include <optional>

namespace dorvalink::platform {

namespace {

// The coroutine can be resumed from one of the reply's own signals, where deleting the reply at
// once would destroy an object still in use; deleteLater leaves that to the event loop.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

QNetworkRequest networkRequestFor(const HttpRequest& request)
{
    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    return networkRequest;
}

// What stopped a reply early; the reply itself only says "aborted".
struct ExchangeWatch {
    std::optional<HttpTransportError::Reason> stoppedFor;
    QByteArray body;
};

} // namespace

QByteArray HttpResponse::header(QByteArrayView name) const
{
    for (const auto& [headerName, value] : headers) {
        if (QByteArrayView(headerName).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QCoro::Task<HttpResponse> sendHttpRequest(QNetworkAccessManager& network, HttpRequest request, HttpLimits limits)
{
    const QNetworkRequest networkRequest = networkRequestFor(request);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        network.sendCustomRequest(networkRequest, request.method, request.body));
    QNetworkReply* const raw = reply.get();
    auto watch = std::make_shared<ExchangeWatch>();

    const auto stop = [raw, watch](HttpTransportError::Reason reason) {
        // The first reason is kept, and it is stored before abort, because abort finishes the
        // reply and the waiting coroutine may then read it.
        if (!watch->stoppedFor)
            watch->stoppedFor = reason;
        raw->abort();
    };
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, raw, [stop] { stop(HttpTransportError::Reason::deadline); });
    deadline.start(limits.deadline);
    const qint64 cap = limits.maxBodyBytes;
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, stop, cap] {
        const QVariant declared = raw->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > cap)
            stop(HttpTransportError::Reason::bodyTooLarge);
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, watch, stop, cap] {
        // Asks for at most one byte past the cap, enough to prove the body too large without
        // taking in the rest: with a cap of 1048576 and 1048570 bytes held, it reads up to 7.
        watch->body += raw->read(cap + 1 - watch->body.size());
        if (watch->body.size() > cap)
            stop(HttpTransportError::Reason::bodyTooLarge);
    });

    if (!raw->isFinished())
        co_await raw;
    deadline.stop();
    QObject::disconnect(raw, nullptr, nullptr, nullptr);

    // An aborted reply may already have a valid status from its headers, so the noted reason is
    // checked before the status.
    if (watch->stoppedFor == HttpTransportError::Reason::deadline)
        throw HttpTransportError(HttpTransportError::Reason::deadline, "the server did not answer in time");
    if (watch->stoppedFor == HttpTransportError::Reason::bodyTooLarge)
        throw HttpTransportError(HttpTransportError::Reason::bodyTooLarge, "the answer was larger than allowed");
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Codes below 200 are failures of the connection or a proxy; above, Qt only restates the HTTP status.
    const bool connectionFailed = raw->error() != QNetworkReply::NoError && raw->error() < 200;
    if (!status.isValid() || connectionFailed) {
        throw HttpTransportError(HttpTransportError::Reason::network,
                                 "no answer: " + raw->errorString().toStdString());
    }
    // Takes bytes that were still in the reply when it finished, under the same cap.
    watch->body += raw->read(cap + 1 - watch->body.size());
    if (watch->body.size() > cap)
        throw HttpTransportError(HttpTransportError::Reason::bodyTooLarge, "the answer was larger than allowed");

    HttpResponse response;
    response.status = status.toInt();
    for (const auto& [name, value] : raw->rawHeaderPairs())
        response.headers.append({name, value});
    response.body = std::move(watch->body);
    co_return response;
}

} // namespace dorvalink::platform

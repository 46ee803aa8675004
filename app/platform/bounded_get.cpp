/*
 * Runs one GET as a coroutine that owns its network manager: it builds the request, awaits
 * sendHttpRequest, goes back to the event loop once, and only then destroys the manager and hands
 * out the answer or the error.
 */
#include "platform/bounded_get.h"

#include "common/async.h"

#include <QNetworkAccessManager>

#include <exception>
#include <optional>

namespace dorvalink::platform {

QCoro::Task<HttpResponse> boundedGet(BoundedGetRequest request, NetworkAccessFactory makeNetwork)
{
    std::unique_ptr<QNetworkAccessManager> network = makeNetwork();
    HttpRequest get;
    get.url = std::move(request.url);
    get.headers.append({QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity")});
    get.headers.append(request.headers);

    // Success and failure are both parked here, because co_await is not allowed inside a catch
    // block and both paths need the yield below.
    std::optional<HttpResponse> response;
    std::exception_ptr failure;
    try {
        auto exchange = sendHttpRequest(*network, std::move(get), request.limits);
        response = co_await std::move(exchange);
    } catch (...) {
        failure = std::current_exception();
    }
    // The exchange ends inside the reply's own signal: leave it before the manager takes its reply along.
    co_await yieldToEventLoop();
    network.reset();
    if (failure)
        std::rethrow_exception(failure);
    HttpResponse answer = std::move(*response);
    co_return answer;
}

} // namespace dorvalink::platform

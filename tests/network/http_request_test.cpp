// The bounded HTTP exchange against the scripted local server, reached through the routed network access
// as the app's real https addresses.
#include "platform/http_request.h"
#include "support/routed_network_access.h"
#include "support/run_task.h"
#include "support/scripted_http_server.h"

#include <QNetworkAccessManager>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::platform;
using dorvalink::test::ScriptedHttpServer;
using dorvalink::test::ScriptedReply;
using namespace std::chrono_literals;

namespace {

// Hands the task from sendHttpRequest to runTask and returns its response. A transport failure
// leaves here as an HttpTransportError, which the failure tests below catch. Without explicit
// limits the defaults of HttpLimits apply.
HttpResponse exchange(QNetworkAccessManager& network, HttpRequest request, HttpLimits limits = {})
{
    return test::runTask(sendHttpRequest(network, std::move(request), limits));
}

} // namespace

TEST(HttpRequest, SendsTheRequestAndReturnsAnAnswerOfAnyStatus)
{
    ScriptedHttpServer server;
    server.queueReply("POST", "/auth/v1/token",
                      ScriptedReply::json(400, R"({"code":"invalid_credentials"})").withHeader("X-Extra", "1"));
    // networkAccessRoutedTo returns a factory, so the second pair of parentheses makes the
    // manager. It is declared after the server and therefore destroyed before it.
    auto network = test::networkAccessRoutedTo(server.baseUrl())();

    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(QStringLiteral("https://project.example.co/auth/v1/token?grant_type=password"));
    request.headers = {{"Content-Type", "application/json"}, {"apikey", "key"}};
    request.body = R"({"email":"a@b.co"})";
    const HttpResponse response = exchange(*network, request);

    EXPECT_EQ(response.status, 400);
    EXPECT_EQ(response.body, QByteArray(R"({"code":"invalid_credentials"})"));
    // The server sent X-Extra; asking for it in lower case checks that the lookup ignores case.
    EXPECT_EQ(response.header("x-extra"), QByteArray("1"));
    ASSERT_EQ(server.requests().size(), 1);
    const auto& received = server.requests().first();
    EXPECT_EQ(received.method, QByteArray("POST"));
    EXPECT_EQ(received.path(), QStringLiteral("/auth/v1/token"));
    EXPECT_EQ(received.query().queryItemValue(QStringLiteral("grant_type")), QStringLiteral("password"));
    EXPECT_EQ(received.header("apikey"), QByteArray("key"));
    EXPECT_EQ(received.body, request.body);
    EXPECT_EQ(received.header("x-requested-url"),
              QByteArray("https://project.example.co/auth/v1/token?grant_type=password"));
}

TEST(HttpRequest, ARedirectComesBackAsItIsAndIsNotFollowed)
{
    ScriptedHttpServer server;
    // The first redirect points back at the scripted server, so following it would show up as an
    // extra entry in server.requests().
    const QByteArray elsewhere = server.baseUrl().toEncoded() + "/elsewhere";
    server.queueReply("GET", "/auth/v1/user", ScriptedReply::redirect(302, elsewhere));
    server.queueReply("GET", "/auth/v1/user", ScriptedReply::redirect(307, "https://project.example.co/other"));
    auto network = test::networkAccessRoutedTo(server.baseUrl())();
    HttpRequest request;
    request.url = QUrl(QStringLiteral("https://project.example.co/auth/v1/user"));

    EXPECT_EQ(exchange(*network, request).status, 302);
    EXPECT_EQ(exchange(*network, request).status, 307);
    // Two exchanges must leave exactly two requests, one for each queued reply; a followed
    // redirect would raise the count.
    EXPECT_EQ(server.requests().size(), 2);
}

TEST(HttpRequest, ServersThatStallDripHangUpOrSendTooMuchFailAsTransportErrors)
{
    using Reason = HttpTransportError::Reason;
    struct Case {
        const char* name;
        ScriptedReply reply;
        Reason expected;
    };
    // The exchange below allows 400 ms and 1024 body bytes. The dripped body has 600 bytes, under
    // the size limit, so it has to fail on time even though data keeps arriving. The bodies of
    // 2048 and 4096 bytes both pass 1024, and the second shows that an error status does not lift
    // the limit.
    const Case cases[] = {
        {"silent", ScriptedReply::silent(), Reason::deadline},
        {"dripping", ScriptedReply::drip(QByteArray(600, 'x'), 20ms), Reason::deadline},
        {"hanging up", ScriptedReply::hangUp(), Reason::network},
        {"declaring too much", ScriptedReply::json(200, QByteArray(2048, ' ')), Reason::bodyTooLarge},
        {"error page too large", ScriptedReply::text(500, "text/html", QByteArray(4096, '<')), Reason::bodyTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case keeps a stalled or dropped connection from affecting the next
        // one.
        ScriptedHttpServer server;
        // Every attempt gets the same answer: Qt sends a GET again once when the connection drops.
        server.setHandler("GET", "/doc", [&](const auto&) { return c.reply; });
        auto network = test::networkAccessRoutedTo(server.baseUrl())();
        HttpRequest request;
        request.url = QUrl(QStringLiteral("https://downloads.example.co/doc"));
        try {
            exchange(*network, request, {400ms, 1024});
            // Reached only when exchange returns a response. ADD_FAILURE records the failure
            // without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no transport error";
        } catch (const HttpTransportError& error) {
            EXPECT_EQ(error.reason(), c.expected) << error.what();
        }
    }
}

TEST(HttpRequest, AClosedPortIsANetworkFailure)
{
    quint16 closedPort = 0;
    {
        // Listening on port 0 lets the system pick a free port. The probe is destroyed at the end
        // of this block, which stops the listening, so the exchange afterwards meets a port with
        // no listener.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    auto network = test::networkAccessRoutedTo(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)))();
    HttpRequest request;
    request.url = QUrl(QStringLiteral("https://project.example.co/auth/v1/health"));
    try {
        exchange(*network, request);
        ADD_FAILURE() << "no transport error";
    } catch (const HttpTransportError& error) {
        EXPECT_EQ(error.reason(), HttpTransportError::Reason::network);
    }
}

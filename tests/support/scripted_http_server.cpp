/*
 * Turns the bytes of each connection into recorded requests and sends back the answers a test has
 * scripted. Bytes gather in one buffer per socket until a whole request can be cut off; that
 * request is recorded, announced by a signal and matched to a reply, which is then delivered or
 * put on the held list for the test to answer later. The work runs in slots, so the server makes
 * progress only while the event loop of its thread runs.
 */
#include "support/scripted_http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace dorvalink::test {

namespace {

const QByteArray kHeadEnd("\r\n\r\n");

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// The declared length is that of the whole body even when the body follows in pieces, so a client
// can tell an unfinished answer from a complete one. "Connection: close" tells the client to open
// a new connection for its next request.
QByteArray responseHead(const ScriptedReply& reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    if (reply.declaresLength)
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

// Splits one complete request off the front of `buffer`; false while it is still incomplete.
bool takeRequest(QByteArray& buffer, RecordedRequest& request)
{
    const qsizetype headEnd = buffer.indexOf(kHeadEnd);
    if (headEnd < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    // value() gives an empty array for a missing part, so a malformed request line leaves the
    // method or target empty instead of reading out of range.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request = {};
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name == "content-length")
            contentLength = value.toLongLong();
    }
    const qsizetype bodyStart = headEnd + kHeadEnd.size();
    // The buffer stays untouched until the body is complete, so a later call parses the head
    // again. With headEnd at 60 the body starts at 64; for a length of 10, a buffer of 70 bytes is
    // still short, and at 74 the whole request is removed.
    if (buffer.size() - bodyStart < contentLength)
        return false;
    request.body = buffer.mid(bodyStart, contentLength);
    buffer.remove(0, bodyStart + contentLength);
    return true;
}

} // namespace

// The target has no scheme or host, so a fixed origin is put in front for QUrl to parse. The
// result is percent-decoded: "/a%20b?x=1" gives "/a b", and routes must be registered in that
// form.
QString RecordedRequest::path() const
{
    return QUrl::fromEncoded("http://127.0.0.1" + target).path();
}

QUrlQuery RecordedRequest::query() const
{
    return QUrlQuery(QUrl::fromEncoded("http://127.0.0.1" + target));
}

QByteArray RecordedRequest::header(QByteArrayView name) const
{
    const QByteArray wanted = name.toByteArray().toLower();
    for (const auto& [headerName, value] : headers) {
        if (headerName == wanted)
            return value;
    }
    return {};
}

ScriptedReply ScriptedReply::json(int status, QByteArray body)
{
    return text(status, "application/json", std::move(body));
}

ScriptedReply ScriptedReply::text(int status, QByteArray contentType, QByteArray body)
{
    ScriptedReply reply;
    reply.status = status;
    reply.headers.append({"Content-Type", std::move(contentType)});
    reply.body = std::move(body);
    return reply;
}

ScriptedReply ScriptedReply::redirect(int status, QByteArray location)
{
    ScriptedReply reply;
    reply.status = status;
    reply.headers.append({"Location", std::move(location)});
    return reply;
}

ScriptedReply ScriptedReply::silent()
{
    ScriptedReply reply;
    reply.delivery = Delivery::silent;
    return reply;
}

ScriptedReply ScriptedReply::drip(QByteArray body, std::chrono::milliseconds interval, qsizetype chunk)
{
    ScriptedReply reply = json(200, std::move(body));
    reply.delivery = Delivery::drip;
    reply.dripInterval = interval;
    reply.dripChunk = chunk;
    return reply;
}

ScriptedReply ScriptedReply::hangUp()
{
    ScriptedReply reply;
    reply.delivery = Delivery::hangUp;
    return reply;
}

ScriptedReply ScriptedReply::held()
{
    ScriptedReply reply;
    reply.delivery = Delivery::held;
    return reply;
}

ScriptedReply ScriptedReply::withHeader(QByteArray name, QByteArray value) &&
{
    headers.append({std::move(name), std::move(value)});
    return std::move(*this);
}

ScriptedReply ScriptedReply::withoutDeclaredLength() &&
{
    declaresLength = false;
    return std::move(*this);
}

ScriptedHttpServer::ScriptedHttpServer() : m_server(new QTcpServer(this))
{
    // Port 0 lets the system pick a free port, so several servers can run side by side.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the scripted HTTP server could not listen on 127.0.0.1");
    connect(m_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::acceptConnections);
    m_fallback = [](const RecordedRequest&) {
        return ScriptedReply::json(404, R"({"code":404,"msg":"not found"})");
    };
}

ScriptedHttpServer::~ScriptedHttpServer() = default;

quint16 ScriptedHttpServer::port() const
{
    return m_server->serverPort();
}

QUrl ScriptedHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

void ScriptedHttpServer::queueReply(QByteArray method, QString path, ScriptedReply reply)
{
    m_queued[{std::move(method), std::move(path)}].push_back(std::move(reply));
}

void ScriptedHttpServer::setHandler(QByteArray method, QString path, ScriptedHandler handler)
{
    m_handlers[{std::move(method), std::move(path)}] = std::move(handler);
}

void ScriptedHttpServer::setFallback(ScriptedHandler handler)
{
    m_fallback = std::move(handler);
}

QList<RecordedRequest> ScriptedHttpServer::requestsTo(QByteArrayView method, const QString& path) const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest& request : m_requests) {
        if (request.method == method && request.path() == path)
            found.append(request);
    }
    return found;
}

bool ScriptedHttpServer::waitForRequests(qsizetype count, std::chrono::milliseconds timeout)
{
    return QTest::qWaitFor([&] { return m_requests.size() >= count; }, static_cast<int>(timeout.count()));
}

// Counts only the requests still held, so an answered one drops out, while waitForRequests counts
// everything since the start.
bool ScriptedHttpServer::waitForHeld(qsizetype count, std::chrono::milliseconds timeout)
{
    return QTest::qWaitFor([&] { return heldCount() >= count; }, static_cast<int>(timeout.count()));
}

const RecordedRequest& ScriptedHttpServer::heldRequest(qsizetype index) const
{
    return m_held.at(static_cast<size_t>(index)).request;
}

void ScriptedHttpServer::answerHeld(qsizetype index, ScriptedReply reply)
{
    Held held = std::move(m_held.at(static_cast<size_t>(index)));
    m_held.erase(m_held.begin() + index);
    // The QPointer is null once the socket has been deleted, and the answer is then dropped.
    if (held.socket)
        deliver(held.socket, reply);
}

void ScriptedHttpServer::acceptConnections()
{
    // One signal can stand for several waiting connections, so they are taken until none is left.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The entry is keyed by the socket's address, which a later socket may reuse, so it
            // must not outlive this one.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void ScriptedHttpServer::readFrom(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    RecordedRequest request;
    while (takeRequest(buffer, request)) {
        m_requests.append(request);
        Q_EMIT requestReceived(request);
        const ScriptedReply reply = replyFor(request);
        if (reply.delivery == ScriptedReply::Delivery::held) {
            m_held.push_back({socket, request});
            continue;
        }
        deliver(socket, reply);
    }
}

// Tries the queue, then the handler, then the fallback. With two replies queued and a handler set
// for the same route, the first two requests use up the queue and the third reaches the handler. A
// used-up queue stays in the map, hence the check for empty.
ScriptedReply ScriptedHttpServer::replyFor(const RecordedRequest& request)
{
    const QPair<QByteArray, QString> route{request.method, request.path()};
    if (auto queued = m_queued.find(route); queued != m_queued.end() && !queued->second.empty()) {
        ScriptedReply reply = std::move(queued->second.front());
        queued->second.pop_front();
        return reply;
    }
    if (auto handler = m_handlers.find(route); handler != m_handlers.end())
        return handler->second(request);
    return m_fallback(request);
}

void ScriptedHttpServer::deliver(QTcpSocket* socket, const ScriptedReply& reply)
{
    switch (reply.delivery) {
    case ScriptedReply::Delivery::silent:
    case ScriptedReply::Delivery::held:
        return;
    case ScriptedReply::Delivery::hangUp:
        socket->abort();
        return;
    case ScriptedReply::Delivery::drip:
        startDrip(socket, reply);
        return;
    case ScriptedReply::Delivery::whole:
        // disconnectFromHost closes only after the written bytes have gone out, whereas abort
        // above drops the connection at once.
        socket->write(responseHead(reply) + reply.body);
        socket->disconnectFromHost();
        return;
    }
}

void ScriptedHttpServer::startDrip(QTcpSocket* socket, const ScriptedReply& reply)
{
    socket->write(responseHead(reply));
    // As a child of the socket, the timer is deleted with it and cannot tick for a socket that is
    // gone.
    auto* timer = new QTimer(socket);
    auto remaining = std::make_shared<QByteArray>(reply.body);
    // At least one byte goes out per tick, since a chunk of zero would never use up the body.
    const qsizetype chunk = std::max<qsizetype>(1, reply.dripChunk);
    // The shared array keeps the unsent rest between ticks, after the reply itself is gone. A body
    // of 10 bytes with a chunk of 4 goes out as 4, 4 and 2, and the third tick closes the
    // connection; an empty body closes it on the first.
    connect(timer, &QTimer::timeout, socket, [socket, timer, remaining, chunk] {
        socket->write(remaining->left(chunk));
        remaining->remove(0, chunk);
        if (remaining->isEmpty()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    timer->start(reply.dripInterval);
}

} // namespace dorvalink::test

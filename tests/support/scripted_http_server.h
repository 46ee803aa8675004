#pragma once

// A small HTTP/1.1 server on 127.0.0.1 whose answers a test scripts: per method and path a queue of
// one-shot replies, a standing handler, or a fallback (404). Besides whole answers it can stay silent,
// drip its body a few bytes at a time, hang up without an answer, or hold the request until the test
// answers it, so that clients are tested against slow, broken and out-of-order servers. Every request is
// recorded. It runs on the thread that made it; the client under test shares its event loop.

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <deque>
#include <functional>
#include <map>

class QTcpServer;
class QTcpSocket;

namespace dorvalink::test {

struct RecordedRequest {
    QByteArray method;
    QByteArray target; // as sent: path and query
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case
    QByteArray body;

    QString path() const;
    QUrlQuery query() const;
    // The first header of that name (any case), or an empty array.
    QByteArray header(QByteArrayView name) const;
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
};

struct ScriptedReply {
    enum class Delivery {
        whole,    // the answer at once
        silent,   // reads the request and never answers
        drip,     // the head at once, then `dripChunk` bytes of the body every `dripInterval`
        hangUp,   // closes the connection without an answer
        held,     // waits for answerHeld
    };

    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Delivery delivery = Delivery::whole;
    std::chrono::milliseconds dripInterval{50};
    qsizetype dripChunk = 1;
    // Off: no Content-Length, the body ends when the connection closes (clients see its size only as it
    // arrives).
    bool declaresLength = true;

    static ScriptedReply json(int status, QByteArray body);
    static ScriptedReply text(int status, QByteArray contentType, QByteArray body);
    static ScriptedReply redirect(int status, QByteArray location);
    static ScriptedReply silent();
    static ScriptedReply drip(QByteArray body, std::chrono::milliseconds interval, qsizetype chunk = 1);
    static ScriptedReply hangUp();
    static ScriptedReply held();

    ScriptedReply withHeader(QByteArray name, QByteArray value) &&;
    ScriptedReply withoutDeclaredLength() &&;
};

using ScriptedHandler = std::function<ScriptedReply(const RecordedRequest&)>;

class ScriptedHttpServer : public QObject {
    Q_OBJECT
public:
    ScriptedHttpServer();
    ~ScriptedHttpServer() override;

    quint16 port() const;
    // http://127.0.0.1:<port>
    QUrl baseUrl() const;

    // A reply used once, before any standing handler of the same method and path; queued replies of one
    // route go out in the order they were queued.
    void queueReply(QByteArray method, QString path, ScriptedReply reply);
    // Answers every request of that method and path that finds no queued reply.
    void setHandler(QByteArray method, QString path, ScriptedHandler handler);
    // Answers what no route takes (default: 404 with a JSON body).
    void setFallback(ScriptedHandler handler);

    const QList<RecordedRequest>& requests() const { return m_requests; }
    // The recorded requests of one method and path, in arrival order.
    QList<RecordedRequest> requestsTo(QByteArrayView method, const QString& path) const;
    // Runs the event loop until `count` requests have arrived (false after the time-out).
    bool waitForRequests(qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Held requests in arrival order; answering one removes it from the list.
    qsizetype heldCount() const { return static_cast<qsizetype>(m_held.size()); }
    bool waitForHeld(qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    const RecordedRequest& heldRequest(qsizetype index) const;
    void answerHeld(qsizetype index, ScriptedReply reply);

Q_SIGNALS:
    void requestReceived(const dorvalink::test::RecordedRequest& request);

private:
    struct Held {
        QPointer<QTcpSocket> socket;
        RecordedRequest request;
    };

    void acceptConnections();
    void readFrom(QTcpSocket* socket);
    ScriptedReply replyFor(const RecordedRequest& request);
    void deliver(QTcpSocket* socket, const ScriptedReply& reply);
    void startDrip(QTcpSocket* socket, const ScriptedReply& reply);

    QTcpServer* m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    std::map<QPair<QByteArray, QString>, std::deque<ScriptedReply>> m_queued;
    std::map<QPair<QByteArray, QString>, ScriptedHandler> m_handlers;
    ScriptedHandler m_fallback;
    QList<RecordedRequest> m_requests;
    std::deque<Held> m_held;
};

} // namespace dorvalink::test

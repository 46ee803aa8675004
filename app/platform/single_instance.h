#pragma once

// One running app per user. A later start hands its message (a link of the app's scheme, or nothing,
// which asks the running app to come to the front) to the running one over a local socket and exits. The
// socket lives in the user's runtime folder and takes only the owner; the peer's user is checked on both
// ends, a message is one bounded line, and every exchange has a time limit. A socket left behind by an
// app that died is taken over.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace dorvalink::platform {

struct SingleInstanceOptions {
    QString socketPath = defaultSingleInstanceSocket();
    std::chrono::milliseconds timeout{3000};
    // The longest message line, without its line end.
    qsizetype maximumMessageBytes = 8192;

    // "dorvalink.sock" in $XDG_RUNTIME_DIR (Qt's private runtime folder when it is not set).
    static QString defaultSingleInstanceSocket();
};

enum class HandOverResult {
    handedOver, // the running app took the message
    noInstance, // nobody listens (no socket, or one left behind)
    failed,     // something listens but did not take the message in time, or belongs to another user
};

// Blocking; needs no application object, so it runs before the app makes one.
HandOverResult handOverToRunningInstance(const SingleInstanceOptions& options, const QByteArray& message);

class SingleInstanceServer : public QObject {
    Q_OBJECT
public:
    explicit SingleInstanceServer(SingleInstanceOptions options = {}, QObject* parent = nullptr);
    ~SingleInstanceServer() override;

    // Listens on the socket, taking over one left behind. False when a running app answers there, or the
    // socket cannot be made.
    bool listen();
    QString errorString() const { return m_error; }

Q_SIGNALS:
    // A message from a later start of the same user (empty: come to the front).
    void messageReceived(const QByteArray& message);

private:
    void onNewConnection();
    void serve(QLocalSocket* socket);

    SingleInstanceOptions m_options;
    QLocalServer* m_server = nullptr;
    QString m_error;
};

// True when the peer of a connected local socket runs as this process's user.
bool peerIsSameUser(int socketDescriptor);

} // namespace dorvalink::platform

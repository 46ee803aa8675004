/*
 * Lets a later start pass one line to the running app over a Unix socket. The sender connects,
 * checks that the peer runs as the same user, writes the message with a line feed and reports
 * success only once "ok" and a line feed come back. The server collects bytes up to the line feed,
 * answers, and then emits messageReceived. One deadline covers the sender's waits together; the
 * server gives each connection its own timer.
 */
#include "platform/single_instance.h"

#include "common/file_descriptor.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace dorvalink::platform {

namespace {

constexpr char kLineEnd = '\n';
const QByteArray kTaken = QByteArrayLiteral("ok\n");

// Never negative, because poll takes a negative time-out as waiting without end.
int remainingMs(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// Waits for `events` on `fd` until the deadline; false on time-out or error.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, remainingMs(deadline));
        // poll also reports errors and hang-ups nobody asked for; without the wanted event they
        // count as failure.
        if (ready > 0)
            return (entry.revents & events) != 0;
        // A signal can interrupt poll; the loop then waits again, but only for what is left of the
        // deadline.
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool writeAll(int fd, const QByteArray& bytes, std::chrono::steady_clock::time_point deadline)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        if (!waitFor(fd, POLLOUT, deadline))
            return false;
        // send may take only part of the bytes, hence the offset. MSG_NOSIGNAL makes a closed peer
        // an error instead of a signal that would end the process.
        const ssize_t sent = ::send(fd, bytes.constData() + written, size_t(bytes.size() - written), MSG_NOSIGNAL);
        if (sent < 0 && errno != EINTR && errno != EAGAIN)
            return false;
        if (sent > 0)
            written += sent;
    }
    return true;
}

bool readAnswer(int fd, std::chrono::steady_clock::time_point deadline)
{
    QByteArray answer;
    while (answer.size() < kTaken.size()) {
        if (!waitFor(fd, POLLIN, deadline))
            return false;
        char buffer[8];
        // Reads no more than is still missing, so an answer arriving as "o" and then "k\n" is
        // joined correctly.
        const ssize_t got = ::recv(fd, buffer, std::min<size_t>(sizeof buffer, size_t(kTaken.size() - answer.size())), 0);
        if (got == 0)
            return false;
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        answer.append(buffer, got);
    }
    return answer == kTaken;
}

bool fillAddress(const QString& socketPath, sockaddr_un& address)
{
    const QByteArray path = QFile::encodeName(socketPath);
    // One byte must stay free for the terminating zero left by clearing the address: with Linux's
    // 108-byte sun_path, 107 bytes is the longest path.
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// A successful connect is proof enough of a listener. Nothing is sent, so the running app sees a
// connection that closes without a line and emits no message.
bool answersOnSocket(const QString& socketPath)
{
    sockaddr_un address{};
    if (!fillAddress(socketPath, address))
        return false;
    const FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return socket.get() >= 0 &&
           ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

} // namespace

QString SingleInstanceOptions::defaultSingleInstanceSocket()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder).filePath(QStringLiteral("dorvalink.sock"));
}

bool peerIsSameUser(int socketDescriptor)
{
    // These credentials come from the kernel, not from anything the peer writes.
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer)
        return false;
    return peer.uid == ::getuid();
}

HandOverResult handOverToRunningInstance(const SingleInstanceOptions& options, const QByteArray& message)
{
    sockaddr_un address{};
    if (!fillAddress(options.socketPath, address))
        return HandOverResult::failed;

    const FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0)
        return HandOverResult::failed;
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // No socket file, or a file nobody listens on: both mean that no app is running.
        if (errno == ENOENT || errno == ECONNREFUSED)
            return HandOverResult::noInstance;
        if (errno != EINPROGRESS && errno != EAGAIN)
            return HandOverResult::failed;
        int error = 0;
        socklen_t length = sizeof error;
        // POLLOUT only says that the attempt has ended; SO_ERROR holds its outcome. On a time-out
        // `error` is still 0, which gives failed and not noInstance.
        if (!waitFor(socket.get(), POLLOUT, deadline) ||
            ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return error == ECONNREFUSED ? HandOverResult::noInstance : HandOverResult::failed;
    }
    if (!peerIsSameUser(socket.get()))
        return HandOverResult::failed;
    // A line feed inside the message would end it early at the receiver, so it is refused before
    // anything is sent.
    if (message.size() > options.maximumMessageBytes || message.contains(kLineEnd))
        return HandOverResult::failed;
    if (!writeAll(socket.get(), message + kLineEnd, deadline))
        return HandOverResult::failed;
    return readAnswer(socket.get(), deadline) ? HandOverResult::handedOver : HandOverResult::failed;
}

SingleInstanceServer::SingleInstanceServer(SingleInstanceOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_server(new QLocalServer(this))
{
    // Must be set before listen(), which creates the socket with this access.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceServer::onNewConnection);
}

SingleInstanceServer::~SingleInstanceServer()
{
    m_server->close();
}

bool SingleInstanceServer::listen()
{
    // Qt puts an owner-only socket in place by renaming it over the path, which would take a live socket
    // from a running app: look first. A socket file that nobody answers on was left by an app that died.
    if (QFileInfo::exists(m_options.socketPath)) {
        if (answersOnSocket(m_options.socketPath)) {
            m_error = QStringLiteral("another dorvalink is running");
            return false;
        }
        QLocalServer::removeServer(m_options.socketPath);
    }
    if (m_server->listen(m_options.socketPath))
        return true;
    m_error = m_server->errorString();
    return false;
}

void SingleInstanceServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so all pending ones are taken.
    while (QLocalSocket* socket = m_server->nextPendingConnection())
        serve(socket);
}

void SingleInstanceServer::serve(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsSameUser(int(socket->socketDescriptor()))) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A peer that never finishes its line is dropped when its time is up.
    auto* limit = new QTimer(socket);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    // Started once and not renewed by arriving bytes, so a slow trickle does not extend the time.
    limit->start(m_options.timeout);

    // The line may arrive in several reads; the handler shares this buffer between them.
    auto received = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, received, limit] {
        received->append(socket->readAll());
        const qsizetype end = received->indexOf(kLineEnd);
        if (end < 0 && received->size() <= m_options.maximumMessageBytes)
            return;
        // The limit excludes the line feed: with a maximum of 10, ten bytes and a line feed pass,
        // while eleven bytes are dropped even before a line feed arrives.
        if (end < 0 || end > m_options.maximumMessageBytes) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        limit->stop();
        const QByteArray message = received->left(end);
        // One connection delivers at most one message; whatever follows the first line is ignored.
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        // The answer goes out before the signal, so slow receivers of the message do not use up
        // the sender's deadline.
        socket->write(kTaken);
        socket->flush();
        socket->disconnectFromServer();
        Q_EMIT messageReceived(message);
    });
}

} // namespace dorvalink::platform

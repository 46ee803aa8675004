/*
 * Runs a Python auth server as a child process for as long as the object lives and learns
 * everything from its standard output. The constructor returns only once the address line has
 * arrived. Later lines that report mails are collected, and tests look up a mail's link there and
 * follow it as a user would.
 */
#include "support/local_auth_server.h"

#include "platform/http_request.h"
#include "support/run_task.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTest>

#include <stdexcept>

namespace dorvalink::test {

LocalAuthServer::LocalAuthServer(Options options) : m_options(std::move(options))
{
    QStringList arguments{QStringLiteral(DORVALINK_AUTH_SERVER_SCRIPT), QStringLiteral("--quiet"),
                          QStringLiteral("--publishable-key"), m_options.publishableKey,
                          QStringLiteral("--access-token-lifetime"),
                          QString::number(m_options.accessTokenLifetimeSeconds)};
    if (m_options.confirmSignups)
        arguments << QStringLiteral("--confirm-signups");
    // Errors go straight to the test's own error output, which leaves standard output for the
    // lines parsed here.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readOutput(); });
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!m_process.waitForStarted(10'000))
        throw std::runtime_error("the local auth server (python3) could not be started");
    // The wait turns the event loop, which lets readyReadStandardOutput arrive and set the
    // address.
    const bool listening = QTest::qWaitFor([this] { return m_address.isValid(); }, 20'000);
    if (!listening)
        throw std::runtime_error("the local auth server did not print its address");
}

LocalAuthServer::~LocalAuthServer()
{
    m_process.closeWriteChannel();
    // Closing the input comes first; a server still running five seconds later is killed.
    if (!m_process.waitForFinished(5'000)) {
        m_process.kill();
        m_process.waitForFinished(2'000);
    }
}

void LocalAuthServer::readOutput()
{
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    // Output arrives in arbitrary pieces, so an unfinished line stays in m_pending until its end
    // comes.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
        m_pending.remove(0, end + 1);
        if (!m_address.isValid() && line.startsWith(u"http://"))
            m_address = QUrl(line);
        else if (line.startsWith(u"MAIL "))
            m_mailLines.append(line);
    }
}

QStringList LocalAuthServer::mails()
{
    readOutput();
    return m_mailLines;
}

std::optional<QUrl> LocalAuthServer::waitForMail(const QString& type, const QString& email,
                                                 std::chrono::milliseconds timeout)
{
    std::optional<QUrl> found;
    const auto look = [&] {
        readOutput();
        // Newest first, so a repeated mail yields its latest link. Lines are never removed: a mail
        // that came before the call also counts.
        for (auto line = m_mailLines.crbegin(); line != m_mailLines.crend(); ++line) {
            const QStringList parts = line->split(u' ');
            // A mail line has four parts: the word MAIL, type, recipient and link.
            if (parts.size() == 4 && parts[1] == type && parts[2] == email) {
                found = QUrl(parts[3]);
                return true;
            }
        }
        return false;
    };
    const bool seen = QTest::qWaitFor(look, static_cast<int>(timeout.count()));
    return seen ? found : QUrl();
}

QUrl LocalAuthServer::followMailLink(const QUrl& link)
{
    QNetworkAccessManager network;
    // Keeps the system's proxy settings out of the request.
    network.setProxy(QNetworkProxy::NoProxy);
    platform::HttpRequest request;
    request.url = link;
    const platform::HttpResponse answer = runTask(platform::sendHttpRequest(network, request));
    return QUrl(QString::fromUtf8(answer.header("Location")));
}

} // namespace dorvalink::test

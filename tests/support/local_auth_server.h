#pragma once

// The local auth server (tools/auth_server) as a child process of a test: started on a free port of
// 127.0.0.1, stopped by closing its standard input when the object goes. Its mails are read from its
// output, and a mailed link is opened the way a mail reader would, giving the callback link it leads to.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>

namespace dorvalink::test {

class LocalAuthServer {
public:
    struct Options {
        bool confirmSignups = false;
        int accessTokenLifetimeSeconds = 3600;
        QString publishableKey = QStringLiteral("sb_publishable_localtestkeyAbcdefghij0123456_x");
    };

    LocalAuthServer() : LocalAuthServer(Options{}) {}
    explicit LocalAuthServer(Options options);
    ~LocalAuthServer();
    LocalAuthServer(const LocalAuthServer&) = delete;
    LocalAuthServer& operator=(const LocalAuthServer&) = delete;

    QUrl address() const { return m_address; }
    const QString& publishableKey() const { return m_options.publishableKey; }

    // The link of the latest mail of that type ("signup", "magiclink", "recovery") to that address, once
    // it has been printed; none after the time-out.
    std::optional<QUrl> waitForMail(const QString& type, const QString& email,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Every mail line so far ("MAIL <type> <email> <link>").
    QStringList mails();
    // Opens a mailed link without following redirects and gives where it leads (the app's callback link).
    QUrl followMailLink(const QUrl& link);

private:
    void readOutput();

    Options m_options;
    QProcess m_process;
    QUrl m_address;
    QByteArray m_pending;
    QStringList m_mailLines;
};

} // namespace dorvalink::test

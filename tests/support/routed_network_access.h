#pragma once

// A network access manager for tests that sends every request to a local server: scheme, host and port
// become the local server's, path and query stay as the app wrote them. The address the app asked for
// travels in the header "X-Requested-Url", so a test can check it. No proxy is used, and nothing a test
// does this way can leave the machine.

#include "platform/network_access.h"

#include <QNetworkAccessManager>
#include <QUrl>

namespace dorvalink::test {

class RoutedNetworkAccess : public QNetworkAccessManager {
    Q_OBJECT
public:
    explicit RoutedNetworkAccess(QUrl localBase, QObject* parent = nullptr);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    QUrl m_localBase;
};

// A factory whose managers route to `localBase` (http://127.0.0.1:<port>).
platform::NetworkAccessFactory networkAccessRoutedTo(QUrl localBase);

} // namespace dorvalink::test

/*
 * Rewrites requests at the point where QNetworkAccessManager creates them, so code that uses the
 * manager needs no change for a test.
 */
#include "support/routed_network_access.h"

#include <QNetworkProxy>
#include <QNetworkRequest>

namespace dorvalink::test {

RoutedNetworkAccess::RoutedNetworkAccess(QUrl localBase, QObject* parent)
    : QNetworkAccessManager(parent), m_localBase(std::move(localBase))
{
    setProxy(QNetworkProxy::NoProxy);
}

QNetworkReply* RoutedNetworkAccess::createRequest(Operation operation, const QNetworkRequest& request,
                                                  QIODevice* outgoingData)
{
    QNetworkRequest routed(request);
    QUrl target = request.url();
    // Taken before the rewrite below, so the header still holds the original scheme, host and
    // port.
    routed.setRawHeader("X-Requested-Url", target.toEncoded());
    target.setScheme(m_localBase.scheme());
    target.setHost(m_localBase.host());
    target.setPort(m_localBase.port());
    target.setUserInfo({});
    routed.setUrl(target);
    return QNetworkAccessManager::createRequest(operation, routed, outgoingData);
}

platform::NetworkAccessFactory networkAccessRoutedTo(QUrl localBase)
{
    // The base is captured by value, so the factory can outlive the caller's QUrl.
    return [localBase]() -> std::unique_ptr<QNetworkAccessManager> {
        return std::make_unique<RoutedNetworkAccess>(localBase);
    };
}

} // namespace dorvalink::test

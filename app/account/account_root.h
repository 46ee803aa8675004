#pragma once

// What the account services need of the app's root screen state. The shell's root implements it; the
// account services set its controller, keep its incoming-link subscription and hand it callback links.

#include "account/account_controller.h"
#include "common/async.h"
#include "platform/incoming_links.h"

#include <QObject>
#include <QUrl>

#include <memory>

namespace dorvalink::account {

// A start of the account services that many may wait for; its result is the new controller.
using AccountServicesStart = SharedPromise<std::shared_ptr<AccountController>>;

class AccountRoot : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The controller of the latest start (the auth gate owns its lifetime).
    virtual std::shared_ptr<AccountController> accountController() const = 0;
    virtual void setAccountController(std::shared_ptr<AccountController> controller) = 0;

    virtual bool hasIncomingLinkSubscription() const = 0;
    virtual void keepIncomingLinkSubscription(platform::IncomingLinkSubscription subscription) = 0;

    // False once the root screen is going away.
    virtual bool isMounted() const = 0;
    // The user works without signing in (chosen on the root's error card).
    virtual bool isLocalMode() const = 0;
    // The running or finished start of the account services.
    virtual AccountServicesStart bootstrapFuture() = 0;
    // Leaves local mode with a start somebody else began as the root's bootstrap.
    virtual void adoptAccountServices(AccountServicesStart start) = 0;

    // The handler of the incoming-link subscription.
    void forwardIncomingLink(const QUrl& link);
};

} // namespace dorvalink::account

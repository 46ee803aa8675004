#pragma once

// The root's state: the running or finished start of the account services, local mode, the one
// incoming-link subscription and the controller of the latest start. Every change is announced with
// `changed`; the root view follows it.

#include "account/account_root.h"

#include <functional>
#include <optional>

namespace dorvalink::root {

class AppRootState : public account::AccountRoot {
    Q_OBJECT
public:
    using Begin = std::function<account::AccountServicesStart(account::AccountRoot& root)>;

    explicit AppRootState(Begin beginAccountServices, QObject* parent = nullptr);
    ~AppRootState() override;

    std::shared_ptr<account::AccountController> accountController() const override { return m_controller; }
    void setAccountController(std::shared_ptr<account::AccountController> controller) override;
    bool hasIncomingLinkSubscription() const override { return m_subscription.isActive(); }
    void keepIncomingLinkSubscription(platform::IncomingLinkSubscription subscription) override;
    bool isMounted() const override { return m_mounted; }
    bool isLocalMode() const override { return m_localMode; }
    // Begins the first start on first use.
    account::AccountServicesStart bootstrapFuture() override;
    void adoptAccountServices(account::AccountServicesStart start) override;

    void enterLocalMode();
    void leaveLocalMode();
    void retryAccountServices();
    // The root is going away: links are no longer taken and nothing changes any more.
    void unmount();

    // Counts the starts, so the view can tell the one it follows from a newer one.
    int bootstrapSerial() const { return m_serial; }
    // The latest start is a retry: the view keeps the outcome it shows until the retry has one.
    bool isRetrying() const { return m_retrying; }

Q_SIGNALS:
    void changed();

private:
    void replaceBootstrap(account::AccountServicesStart start, bool retrying);

    Begin m_begin;
    std::optional<account::AccountServicesStart> m_bootstrap;
    std::shared_ptr<account::AccountController> m_controller;
    platform::IncomingLinkSubscription m_subscription;
    bool m_localMode = false;
    bool m_mounted = true;
    bool m_retrying = false;
    int m_serial = 0;
};

} // namespace dorvalink::root

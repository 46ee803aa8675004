#pragma once

// What the account tests share: the backend set up for one test (an in-memory secure store, an official
// https address routed to a local server, a clean link intake), a small root state, and waits.

#include "account/account_bootstrap.h"
#include "account/account_controller.h"
#include "account/auth_client.h"
#include "platform/in_memory_secure_store.h"
#include "support/incoming_links_drain.h"

#include <QTest>

#include <memory>
#include <optional>
#include <vector>

namespace dorvalink::test {

inline const QUrl kOfficialBackend(QStringLiteral("https://dorvalinktest.supabase.co"));

class AccountTestBackend {
public:
    AccountTestBackend(QUrl localServer, QString publishableKey, account::AuthClientOptions tuning = {});
    ~AccountTestBackend();

    std::shared_ptr<platform::InMemorySecureStore> store = std::make_shared<platform::InMemorySecureStore>();
    // The backend client with the same setup, made apart from the process's one: another installation
    // with a secure store of its own.
    std::unique_ptr<account::AuthClient> makeClient(std::shared_ptr<platform::SecureStore> ownStore) const;
    // As if the app started again: the process's client is made afresh over the same secure store.
    void restartApp();

private:
    void install();

    IncomingLinksDrain m_linksDrain;
    QUrl m_localServer;
    QString m_key;
    account::AuthClientOptions m_tuning;
};

class FakeAccountRoot : public account::AccountRoot {
public:
    std::shared_ptr<account::AccountController> accountController() const override { return controller; }
    void setAccountController(std::shared_ptr<account::AccountController> newController) override
    {
        controller = std::move(newController);
        ++controllersSet;
    }
    bool hasIncomingLinkSubscription() const override { return subscription.isActive(); }
    void keepIncomingLinkSubscription(platform::IncomingLinkSubscription kept) override
    {
        subscription = std::move(kept);
        ++subscriptionsKept;
    }
    bool isMounted() const override { return mounted; }
    bool isLocalMode() const override { return localMode; }
    account::AccountServicesStart bootstrapFuture() override
    {
        if (!bootstrap)
            bootstrap = account::beginAccountServices(*this);
        return *bootstrap;
    }
    void adoptAccountServices(account::AccountServicesStart start) override
    {
        localMode = false;
        bootstrap = std::move(start);
        ++adoptions;
    }

    std::shared_ptr<account::AccountController> controller;
    platform::IncomingLinkSubscription subscription;
    std::optional<account::AccountServicesStart> bootstrap;
    bool mounted = true;
    bool localMode = false;
    int controllersSet = 0;
    int subscriptionsKept = 0;
    int adoptions = 0;
};

// Starts the services for `root` and starts the controller, as the auth gate does.
std::shared_ptr<account::AccountController> startSignedInFlow(FakeAccountRoot& root);

inline bool waitForStage(const account::AccountController& controller, account::AccountStage stage,
                         int timeoutMs = 10'000)
{
    return QTest::qWaitFor([&] { return controller.state().stage == stage; }, timeoutMs);
}

// What the process's backend client announces from now on. Made after the controller has started, it
// hears each announcement after the controller: once it has heard one, the controller has acted on it.
class ClientAnnouncements {
public:
    ClientAnnouncements();
    ClientAnnouncements(const ClientAnnouncements&) = delete;
    ClientAnnouncements& operator=(const ClientAnnouncements&) = delete;

    // Runs the event loop until the client has announced `event`, with the session of `userId` when one
    // is given (false after the time-out).
    bool waitFor(account::AuthEvent event, std::optional<QString> userId = std::nullopt);

private:
    std::vector<account::AuthStateChange> m_heard;
    account::AuthSubscription m_subscription;
};

// Every stage the controller passes through, in order (repeats of one stage kept once).
class StageRecorder {
public:
    explicit StageRecorder(account::AccountController& controller);
    std::vector<account::AccountStage> stages;
};

} // namespace dorvalink::test

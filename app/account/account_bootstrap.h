#pragma once

// Starting the account services: check the backend configuration, initialise the process's one backend
// client (once), build a service and a new controller, give it to the root, and subscribe the root to
// callback links the first time. And the root's handling of those links.

#include "account/account_root.h"
#include "account/auth_client.h"
#include "account/backend_config.h"
#include "platform/network_access.h"
#include "platform/secure_store.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace dorvalink::account {

// What the process's backend client is made of. Tests install their own.
struct AccountBackendSetup {
    std::function<BackendConfig()> config = [] { return validateBackendConfig(); };
    std::function<std::shared_ptr<platform::SecureStore>()> secureStore;   // the shared store when empty
    platform::NetworkAccessFactory network = platform::makeSystemNetworkAccess;
    AuthClientOptions tuning; // refresh margin, retry delay and clock (base URL and key come from config)
};

// The process-wide backend client: made and initialised at most once; `isInitialized` turns true only
// once an initialisation has completed, so a failed one is tried again by the next start.
class AccountBackend {
public:
    static AccountBackend& instance();

    // Replaces the setup and forgets the client (tests, before any start).
    void install(AccountBackendSetup setup);
    // Lets the client go while the event loop still exists (at the app's end, and after each test).
    void shutdown() { install({}); }
    bool isInitialized() const { return m_initialized; }
    std::shared_ptr<platform::SecureStore> secureStore() const;
    BackendConfig validateConfig() const;
    // The client, made and initialised on first use; overlapping calls share one initialisation.
    QCoro::Task<std::shared_ptr<AuthClient>> initializedClient(BackendConfig config);

private:
    AccountBackendSetup m_setup;
    std::shared_ptr<AuthClient> m_client;
    bool m_initialized = false;
};

QCoro::Task<std::shared_ptr<AccountController>> startAccountServices(AccountRoot& root);
// startAccountServices, begun now, as a start that many may wait for.
AccountServicesStart beginAccountServices(AccountRoot& root);

// Callback links: only "dorvalink://login-callback" with a code is exchanged; any other link of that
// address fails without a request, every other link is ignored.
QCoro::Task<AccountAuthLinkResult> classifyAuthLink(QUrl link);
// The redirect type of the link's code once the client holds its session; throws when it cannot.
QCoro::Task<std::optional<QString>> exchangeAuthLink(QUrl link);
// Classifies the link and reports the outcome to the root's controller (starting the services first
// when the root is in local mode). Never throws.
QCoro::Task<void> handleAuthCallbackLink(AccountRoot& root, QUrl link);

} // namespace dorvalink::account

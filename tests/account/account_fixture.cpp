/*
 * Builds the process-wide account backend for one test and takes it down again. The constructor
 * shares the in-memory store and then installs a setup that sends requests for the official
 * address to the local server. startSignedInFlow and ClientAnnouncements reach that setup through
 * AccountBackend::instance(), so an AccountTestBackend must be alive before either is used.
 * ClientAnnouncements and StageRecorder fill their lists from callbacks that hold `this`, so they
 * must stay in place while events can still arrive.
 */
#include "account/account_fixture.h"

#include "platform/incoming_links.h"
#include "platform/shared_secure_store.h"
#include "support/routed_network_access.h"
#include "support/run_task.h"

#include <algorithm>

namespace dorvalink::test {

AccountTestBackend::AccountTestBackend(QUrl localServer, QString publishableKey, account::AuthClientOptions tuning)
    : m_localServer(std::move(localServer)), m_key(std::move(publishableKey)), m_tuning(std::move(tuning))
{
    platform::setSharedSecureStore(store);
    install();
}

void AccountTestBackend::install()
{
    // The lambdas hold their own copies of the key and the store pointer, so a later call does not
    // depend on this object.
    account::AccountBackendSetup setup;
    setup.config = [key = m_key] { return account::BackendConfig{kOfficialBackend, key}; };
    setup.secureStore = [store = store] { return std::shared_ptr<platform::SecureStore>(store); };
    setup.network = networkAccessRoutedTo(m_localServer);
    setup.tuning = m_tuning;
    account::AccountBackend::instance().install(std::move(setup));
}

void AccountTestBackend::restartApp()
{
    platform::IncomingLinks::instance().reset();
    install();
}

AccountTestBackend::~AccountTestBackend()
{
    // Shuts down while the shared store is still set, the reverse of the constructor's order.
    account::AccountBackend::instance().shutdown();
    platform::setSharedSecureStore(nullptr);
}

std::unique_ptr<account::AuthClient> AccountTestBackend::makeClient(std::shared_ptr<platform::SecureStore> ownStore) const
{
    account::AuthClientOptions tuning = m_tuning;
    tuning.baseUrl = kOfficialBackend;
    tuning.publishableKey = m_key;
    return std::make_unique<account::AuthClient>(std::move(tuning), std::move(ownStore),
                                                 account::networkAuthTransport(networkAccessRoutedTo(m_localServer)));
}

std::shared_ptr<account::AccountController> startSignedInFlow(FakeAccountRoot& root)
{
    std::shared_ptr<account::AccountController> controller = runTask(account::startAccountServices(root));
    controller->startAccountController();
    return controller;
}

ClientAnnouncements::ClientAnnouncements()
{
    account::AccountBackend& backend = account::AccountBackend::instance();
    const std::shared_ptr<account::AuthClient> client = runTask(backend.initializedClient(backend.validateConfig()));
    m_subscription = client->onAuthStateChange([this](const account::AuthStateChange& change) { m_heard.push_back(change); });
}

bool ClientAnnouncements::waitFor(account::AuthEvent event, std::optional<QString> userId)
{
    const auto matches = [&](const account::AuthStateChange& change) {
        // With a userId given, an event without a session does not match.
        return change.event == event && (!userId || (change.session && change.session->user.id == *userId));
    };
    // The whole list is searched, so an event heard before this call counts too.
    return QTest::qWaitFor([&] { return std::ranges::any_of(m_heard, matches); }, 10'000);
}

StageRecorder::StageRecorder(account::AccountController& controller)
{
    // The seed keeps the list from being empty, which back() below needs.
    stages.push_back(controller.state().stage);
    QObject::connect(&controller, &account::AccountController::changed, &controller, [this, &controller] {
        if (stages.back() != controller.state().stage)
            stages.push_back(controller.state().stage);
    });
}

} // namespace dorvalink::test

/*
 * Brings up the account services for a root and carries login callback links through to its
 * controller. A start validates the configuration, waits for the shared client, builds a
 * controller on it and hands that to the root, which then begins listening for links. A link is
 * classified first, which includes exchanging its code on the same client, and only then is a
 * controller obtained to receive the result. The root may vanish during any wait, so coroutines
 * hold it through a QPointer.
 */
#include "account/account_bootstrap.h"

#include "account/auth_api_error.h"
#include "platform/shared_secure_store.h"

#include <QPointer>
#include <QUrlQuery>

namespace dorvalink::account {

namespace {

// A link that carries tokens or an error instead of a code (a mail sent for another sign-in flow, or a
// forged link) never becomes a session.
std::optional<QString> codeOfCallbackLink(const QUrl& link)
{
    // Both the query and the fragment are searched, so "?code=abc#error=x" is refused although it
    // has a code.
    const QUrlQuery query(link);
    const QUrlQuery fragment(link.fragment());
    for (const char* refused : {"access_token", "refresh_token", "error", "error_code"}) {
        const QString name = QString::fromLatin1(refused);
        if (query.hasQueryItem(name) || fragment.hasQueryItem(name))
            return std::nullopt;
    }
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // A missing code and an empty one look the same here, and both count as no code.
    if (code.isEmpty())
        return std::nullopt;
    return code;
}

// Only scheme and host are compared, without regard to case; path and query play no part.
bool isCallbackAddress(const QUrl& link)
{
    return link.scheme().compare(u"dorvalink", Qt::CaseInsensitive) == 0 &&
           link.host().compare(u"login-callback", Qt::CaseInsensitive) == 0;
}

// The root is dereferenced only before the first wait. A QCoro task runs at once up to that point,
// so a caller that has just checked the root may pass it in.
QCoro::Task<std::shared_ptr<AccountController>> controllerFor(QPointer<AccountRoot> root)
{
    if (root->isLocalMode()) {
        const AccountServicesStart start = beginAccountServices(*root);
        // The root receives the start before it is awaited, so it has the pending start while this
        // coroutine waits.
        root->adoptAccountServices(start);
        std::shared_ptr<AccountController> controller = co_await start;
        co_return controller;
    }
    if (std::shared_ptr<AccountController> controller = root->accountController())
        co_return controller;
    const AccountServicesStart running = root->bootstrapFuture();
    std::shared_ptr<AccountController> controller = co_await running;
    co_return controller;
}

// Passes the task's outcome, value or exception, to the start. Both parameters are taken by value
// so that they live in the coroutine frame until the task ends.
QCoro::Task<void> settleStart(AccountServicesStart start, QCoro::Task<std::shared_ptr<AccountController>> task)
{
    try {
        std::shared_ptr<AccountController> controller = co_await std::move(task);
        start.resolve(std::move(controller));
    } catch (...) {
        start.reject(std::current_exception());
    }
}

} // namespace

AccountBackend& AccountBackend::instance()
{
    static AccountBackend backend;
    return backend;
}

void AccountBackend::install(AccountBackendSetup setup)
{
    m_setup = std::move(setup);
    m_client.reset();
    m_initialized = false;
}

std::shared_ptr<platform::SecureStore> AccountBackend::secureStore() const
{
    return m_setup.secureStore ? m_setup.secureStore() : platform::sharedSecureStore();
}

BackendConfig AccountBackend::validateConfig() const
{
    return m_setup.config();
}

QCoro::Task<std::shared_ptr<AuthClient>> AccountBackend::initializedClient(BackendConfig config)
{
    // The client is stored before the first wait, so an overlapping call finds it and awaits the
    // same object. The config argument matters only to the call that creates the client.
    if (!m_client) {
        AuthClientOptions options = m_setup.tuning;
        options.baseUrl = config.baseUrl;
        options.publishableKey = config.publishableKey;
        m_client = std::make_shared<AuthClient>(std::move(options), secureStore(),
                                                networkAuthTransport(m_setup.network));
    }
    std::shared_ptr<AuthClient> client = m_client;
    try {
        co_await client->initialize();
    } catch (...) {
        // The comparison guards against install having swapped or dropped the client during the
        // wait; a newer client must not be discarded for an older one's failure.
        if (m_client == client)
            m_client.reset();
        throw;
    }
    if (m_client == client)
        m_initialized = true;
    co_return client;
}

void AccountRoot::forwardIncomingLink(const QUrl& link)
{
    // The task runs on after its handle is dropped, and nobody waits for its result.
    auto handling = handleAuthCallbackLink(*this, link);
    (void)handling;
}

QCoro::Task<std::shared_ptr<AccountController>> startAccountServices(AccountRoot& root)
{
    QPointer<AccountRoot> guard(&root);
    AccountBackend& backend = AccountBackend::instance();
    const BackendConfig config = backend.validateConfig();
    auto initialising = backend.initializedClient(config);
    std::shared_ptr<AuthClient> client = co_await std::move(initialising);

    auto service = std::make_shared<AccountService>(client);
    std::shared_ptr<AccountController> controller =
        AccountController::create(std::move(service), RememberedLoginStore(backend.secureStore()));
    // With the root gone there is nothing to attach to, but whoever awaits the start still gets
    // the controller.
    if (!guard)
        co_return controller;
    guard->setAccountController(controller);
    // The listener captures the root rather than this controller, so one subscription also serves
    // controllers made by later starts.
    if (!guard->hasIncomingLinkSubscription()) {
        guard->keepIncomingLinkSubscription(platform::IncomingLinks::instance().listen([guard](const QUrl& link) {
            if (guard)
                guard->forwardIncomingLink(link);
        }));
    }
    co_return controller;
}

AccountServicesStart beginAccountServices(AccountRoot& root)
{
    AccountServicesStart start;
    auto settling = settleStart(start, startAccountServices(root));
    (void)settling;
    return start;
}

QCoro::Task<std::optional<QString>> exchangeAuthLink(QUrl link)
{
    const std::optional<QString> code = codeOfCallbackLink(link);
    if (!code)
        throw AuthApiError(400, QStringLiteral("flow_state_not_found"));
    AccountBackend& backend = AccountBackend::instance();
    const BackendConfig config = backend.validateConfig();
    auto initialising = backend.initializedClient(config);
    const std::shared_ptr<AuthClient> client = co_await std::move(initialising);
    // This short-lived service works on the shared client, which outlasts it.
    AccountService service(client);
    auto exchange = service.exchangeCode(*code);
    std::optional<QString> redirectType = co_await std::move(exchange);
    co_return redirectType;
}

QCoro::Task<AccountAuthLinkResult> classifyAuthLink(QUrl link)
{
    if (!isCallbackAddress(link))
        co_return AccountAuthLinkResult::ignored;
    std::optional<QString> redirectType;
    try {
        auto exchange = exchangeAuthLink(link);
        redirectType = co_await std::move(exchange);
    } catch (...) {
        co_return AccountAuthLinkResult::failed;
    }
    // An empty optional equals neither text, so a link without a redirect type counts as a plain
    // sign-in.
    if (redirectType == u"passwordRecovery" || redirectType == u"recovery")
        co_return AccountAuthLinkResult::passwordRecovery;
    co_return AccountAuthLinkResult::signedIn;
}

QCoro::Task<void> handleAuthCallbackLink(AccountRoot& root, QUrl link)
{
    QPointer<AccountRoot> guard(&root);
    auto classifying = classifyAuthLink(std::move(link));
    const AccountAuthLinkResult result = co_await std::move(classifying);
    // Ignored links leave before controllerFor, so an unrelated address never starts the services.
    if (!guard || !guard->isMounted() || result == AccountAuthLinkResult::ignored)
        co_return;
    std::shared_ptr<AccountController> controller;
    try {
        auto obtaining = controllerFor(guard);
        controller = co_await std::move(obtaining);
    } catch (...) {
        // The root shows the start's failure itself.
        co_return;
    }
    if (!controller)
        co_return;
    switch (result) {
    case AccountAuthLinkResult::failed: controller->reportLinkFailed(); break;
    case AccountAuthLinkResult::passwordRecovery: controller->reportRecoveryLink(); break;
    case AccountAuthLinkResult::signedIn: controller->reportSignedInLink(); break;
    case AccountAuthLinkResult::ignored: break;
    }
}

} // namespace dorvalink::account

#pragma once

// Our client of the hosted backend's Auth REST API (/auth/v1), in C++ over an injectable HTTP transport.
//
// It keeps one session (access and refresh token) in memory and in the secure store, restores it at
// initialisation without touching the network, and refreshes it shortly before it expires (one refresh
// at a time; a refusal other than rate limiting drops the session, any other failure keeps it and tries
// again later). Mail flows use PKCE: the verifier stays in the secure store until the mailed code comes
// back through the app's callback link. Changes of the session are announced to listeners from the event
// loop, never inside the call that made them. UI thread only.

#include "account/auth_session.h"
#include "platform/http_request.h"
#include "platform/network_access.h"
#include "platform/secure_store.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace dorvalink::account {

enum class AuthEvent { initialSession, signedIn, signedOut, tokenRefreshed, userUpdated, passwordRecovery };

struct AuthStateChange {
    AuthEvent event;
    std::optional<AuthSession> session;
};

using AuthTransport = std::function<QCoro::Task<platform::HttpResponse>(platform::HttpRequest)>;

// Requests through one network access manager from `makeNetwork`, with the app's limits (a 15 s deadline
// for the whole exchange, a 1 MiB body, no redirects).
AuthTransport networkAuthTransport(const platform::NetworkAccessFactory& makeNetwork,
                                   platform::HttpLimits limits = {});

struct AuthClientOptions {
    QUrl baseUrl;
    QString publishableKey;
    // A session is refreshed this long before it expires (at most half its lifetime before).
    std::chrono::seconds refreshMargin{60};
    // A refresh that failed without a refusal is tried again after this long.
    std::chrono::milliseconds retryDelay{15'000};
    // Seconds since the epoch; the system clock when empty.
    std::function<qint64()> clock;
};

enum class SignOutScope { local, global };

struct CodeExchange {
    AuthSession session;
    // "passwordRecovery" when the code came from a password-reset mail, else none.
    std::optional<QString> redirectType;
};

class AuthSubscription;

class AuthClient {
public:
    // Keys in the secure store.
    static constexpr const char* kSessionKey = "dorvalink.auth.session.v1";
    static constexpr const char* kVerifierKey = "dorvalink.auth.code_verifier.v1";

    AuthClient(AuthClientOptions options, std::shared_ptr<platform::SecureStore> store, AuthTransport transport);
    ~AuthClient();
    AuthClient(const AuthClient&) = delete;
    AuthClient& operator=(const AuthClient&) = delete;

    // Restores the stored session (a damaged one is deleted, an unreadable store counts as no session)
    // and announces it as the initial session. Runs once; later and overlapping calls wait for that run.
    QCoro::Task<void> initialize();
    bool isInitialized() const;

    std::optional<AuthSession> currentSession() const;
    // True when initialisation could not tell whether somebody was signed in (the secure store could not
    // be read, or the session in it was damaged), until a session is adopted or a sign-out runs.
    bool isSignInStatusUnknown() const;

    [[nodiscard]] AuthSubscription onAuthStateChange(std::function<void(const AuthStateChange&)> listener);

    // Every request below throws AuthApiError or AuthUnavailableError.
    QCoro::Task<AuthSession> signInWithPassword(QString email, QString password);
    // The new session when the backend signs the user in at once; none when it mails a confirmation.
    QCoro::Task<std::optional<AuthSession>> signUp(QString email, QString password, QString redirectTo);
    // A one-time sign-in link for an existing user (no user is created).
    QCoro::Task<void> signInWithOtp(QString email, QString redirectTo);
    QCoro::Task<void> resetPasswordForEmail(QString email, QString redirectTo);
    // Turns a mailed code into a session with the stored verifier; without one it is refused with the
    // code "flow_state_not_found" and nothing is sent.
    QCoro::Task<CodeExchange> exchangeCodeForSession(QString authCode);
    // Without a session: refused with the code "session_missing".
    QCoro::Task<AuthUser> updatePassword(QString newPassword);
    // Forgets the session here at once (and the pending verifier), then asks the backend to end it;
    // the backend's failure is thrown afterwards, except that it already ended (401, 403, 404).
    QCoro::Task<void> signOut(SignOutScope scope = SignOutScope::local);
    QCoro::Task<AuthSession> refreshSession();

private:
    class Core;
    std::shared_ptr<Core> m_core;
};

// Stops its listener when it goes (or on cancel()); movable, not copyable.
class AuthSubscription {
public:
    AuthSubscription() = default;
    AuthSubscription(AuthSubscription&& other) noexcept;
    AuthSubscription& operator=(AuthSubscription&& other) noexcept;
    ~AuthSubscription() { cancel(); }

    void cancel();
    bool isActive() const { return m_id != 0 && !m_cancel.expired(); }

private:
    friend class AuthClient;
    AuthSubscription(std::weak_ptr<std::function<void(int)>> cancel, int id) : m_cancel(std::move(cancel)), m_id(id) {}

    std::weak_ptr<std::function<void(int)>> m_cancel;
    int m_id = 0;
};

} // namespace dorvalink::account

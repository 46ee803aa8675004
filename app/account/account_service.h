#pragma once

// The application's account operations over the backend client. Every request's failure reaches the
// caller as AccountAuthError, except sign-out, whose failures pass unchanged.

#include "account/account_auth.h"
#include "account/auth_client.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace dorvalink::account {

// Where the backend's mails lead back to: the app's own callback link.
inline constexpr const char* kAuthCallbackLink = "dorvalink://login-callback";

class AccountService {
public:
    explicit AccountService(std::shared_ptr<AuthClient> client);

    // The user of the client's current session, or none.
    std::optional<AccountUser> currentUser() const;
    // Whether the client could not tell at start whether somebody was signed in.
    bool isSignInStatusUnknown() const { return m_client->isSignInStatusUnknown(); }
    // One call per auth event of the client, with the event session's user or none.
    [[nodiscard]] AuthSubscription userChanges(std::function<void(const std::optional<AccountUser>&)> listener);

    QCoro::Task<void> signInWithPassword(QString email, QString password);
    QCoro::Task<void> signUpWithPassword(QString email, QString password);
    QCoro::Task<void> sendSignInLink(QString email);
    QCoro::Task<void> sendPasswordResetEmail(QString email);
    QCoro::Task<void> updatePassword(QString newPassword);
    // A password sign-in as the current user; refused (invalidCredentials) without a user with an
    // e-mail, or when the answer is another user's.
    QCoro::Task<void> reauthenticate(QString password);
    QCoro::Task<void> signOut();

    // The redirect type of a mailed code once the client holds its session ("passwordRecovery" for a
    // reset mail); throws what the client throws.
    QCoro::Task<std::optional<QString>> exchangeCode(QString authCode);

private:
    std::shared_ptr<AuthClient> m_client;
};

} // namespace dorvalink::account

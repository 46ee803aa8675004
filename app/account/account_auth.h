#pragma once

// The account service's view of the backend: its user, and its failures sorted into the kinds the
// screens have a message for.

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace dorvalink::account {

struct AccountUser {
    QString id;
    QString email; // "" when the backend user has no e-mail
    bool operator==(const AccountUser&) const = default;
};

enum class AccountAuthFailure {
    invalidCredentials,
    emailNotConfirmed,
    emailRateLimited,
    requestRateLimited,
    emailLoginDisabled,
    weakPassword,
    accountExists,
    samePassword,
    reauthenticationNeeded,
    sessionExpired,
    requestRejected,
    unavailable,
};

class AccountAuthError : public std::runtime_error {
public:
    explicit AccountAuthError(AccountAuthFailure kind);
    AccountAuthFailure kind() const { return m_kind; }

private:
    AccountAuthFailure m_kind;
};

// The Korean message of each kind (translated when shown).
QString authFailureMessage(AccountAuthFailure kind);

// The kind of a failure of the backend client: refusals by their error code, else by their status
// (429 is rate limiting, anything else a rejected request); every other failure is `unavailable`.
AccountAuthError mapAuthError(const std::exception_ptr& error);
// The same by code and status alone.
AccountAuthFailure authFailureFor(const std::optional<QString>& code, int status);

} // namespace dorvalink::account

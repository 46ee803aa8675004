#pragma once

// The account state machine the app's screens follow: it tracks the backend's signed-in user, runs the
// sign-in form's requests, the password change and sign-out, keeps the remembered login in step, and
// takes the outcome of callback links. It notifies `changed` after every change; after dispose nothing
// changes and nobody is notified. UI thread only; always owned by a shared_ptr (make it with create).

#include "account/account_service.h"
#include "account/account_state.h"
#include "account/remembered_login.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

namespace dorvalink::account {

class AccountController : public QObject, public std::enable_shared_from_this<AccountController> {
    Q_OBJECT
public:
    static std::shared_ptr<AccountController> create(std::shared_ptr<AccountService> service,
                                                     RememberedLoginStore rememberedLogins);

    const AccountState& state() const { return m_state; }
    const std::optional<QString>& rememberWarning() const { return m_rememberWarning; }
    const std::optional<QString>& linkMessage() const { return m_linkMessage; }
    bool passwordRecovery() const { return m_passwordRecovery; }
    bool isDisposed() const { return m_isDisposed; }

    // Follows the backend's user from now on and leaves `checking`; runs once.
    void startAccountController();

    QCoro::Task<void> submitCredentials(QString emailText, QString password, bool isSignUp, bool remember = false);
    QCoro::Task<void> requestSignInLink(QString emailText);
    QCoro::Task<void> requestPasswordReset(QString emailText);
    void switchMode(AccountMode mode);

    // These answer with a message (a Korean source text) or none on success.
    QCoro::Task<std::optional<QString>> changePassword(QString currentPassword, QString newPassword,
                                                       bool recovery = false);
    QCoro::Task<std::optional<QString>> sendAccountPasswordReset();
    QCoro::Task<std::optional<QString>> clearRememberedLogin();

    // Failures of the secure store pass to the caller.
    QCoro::Task<std::optional<RememberedLogin>> readRememberedLogin();

    // Ends in `signedOut` whatever happens, then passes the backend's failure on.
    QCoro::Task<void> signOut();

    void reportLinkFailed();
    void reportRecoveryLink();
    void reportSignedInLink();

    void dispose();

Q_SIGNALS:
    void changed();

private:
    AccountController(std::shared_ptr<AccountService> service, RememberedLoginStore rememberedLogins);

    void emitState(AccountState state);
    void notify();
    void setSignedOut(AccountMode mode, QString email, std::optional<QString> message);
    void onUserChanged(const std::optional<AccountUser>& user);
    QCoro::Task<void> loadAccount(AccountUser user);
    QCoro::Task<void> requestMail(QString emailText, AccountMode mode);
    std::optional<QString> currentUserId() const;

    std::shared_ptr<AccountService> m_service;
    RememberedLoginStore m_rememberedLogins;
    AccountState m_state;
    AuthSubscription m_userSubscription;
    std::optional<QString> m_loadingUserId;
    int m_loadSequence = 0;
    bool m_isStarted = false;
    bool m_isUserSignOut = false;
    bool m_isDisposed = false;
    bool m_passwordRecovery = false;
    std::optional<QString> m_rememberWarning;
    std::optional<QString> m_linkMessage;
};

// Something before "@", a "." after the character that follows "@", and no space anywhere.
bool isPlausibleEmail(const QString& text);
// The form's check: the e-mail's plausibility, then a password of at least 8 UTF-16 code units.
std::optional<QString> validateCredentials(const QString& email, const QString& password);

} // namespace dorvalink::account

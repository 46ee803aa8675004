/*
 * Puts the application's account operations on top of AuthClient: it fills in the callback link,
 * reduces sessions to AccountUser and converts failures with mapAuthError. Requests whose value is
 * not needed go through discardResult and then through mapped. Sign-out and the code exchange skip
 * the mapping, so their callers see the client's own exceptions. The service holds no account
 * state of its own; the session lives in the client.
 */
#include "account/account_service.h"

#include <exception>

namespace dorvalink::account {

namespace {

AccountUser accountUserOf(const AuthUser& user)
{
    return AccountUser{user.id, user.email};
}

QString callbackLink()
{
    return QString::fromLatin1(kAuthCallbackLink);
}

// Runs a client request and turns its failure into the AccountAuthError it stands for.
template <typename T>
QCoro::Task<T> mapped(QCoro::Task<T> request)
{
    std::exception_ptr failure;
    try {
        // A void result cannot be held in a variable, so it needs a branch of its own.
        if constexpr (std::is_void_v<T>) {
            co_await std::move(request);
            co_return;
        } else {
            T value = co_await std::move(request);
            co_return value;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    throw mapAuthError(failure);
}

// The overloads drop the value but let exceptions through to mapped. Callers read the user from
// currentUser or userChanges instead.
QCoro::Task<void> discardResult(QCoro::Task<AuthSession> request)
{
    co_await std::move(request);
}

QCoro::Task<void> discardResult(QCoro::Task<std::optional<AuthSession>> request)
{
    co_await std::move(request);
}

QCoro::Task<void> discardResult(QCoro::Task<AuthUser> request)
{
    co_await std::move(request);
}

} // namespace

AccountService::AccountService(std::shared_ptr<AuthClient> client) : m_client(std::move(client)) {}

std::optional<AccountUser> AccountService::currentUser() const
{
    const std::optional<AuthSession> session = m_client->currentSession();
    if (!session)
        return std::nullopt;
    return accountUserOf(session->user);
}

AuthSubscription AccountService::userChanges(std::function<void(const std::optional<AccountUser>&)> listener)
{
    return m_client->onAuthStateChange([listener = std::move(listener)](const AuthStateChange& change) {
        std::optional<AccountUser> user;
        if (change.session)
            user = accountUserOf(change.session->user);
        listener(user);
    });
}

QCoro::Task<void> AccountService::signInWithPassword(QString email, QString password)
{
    auto request = discardResult(m_client->signInWithPassword(std::move(email), std::move(password)));
    return mapped(std::move(request));
}

QCoro::Task<void> AccountService::signUpWithPassword(QString email, QString password)
{
    // The client may answer with or without a session. Both count as success here, and the result
    // does not tell them apart.
    auto request = discardResult(m_client->signUp(std::move(email), std::move(password), callbackLink()));
    return mapped(std::move(request));
}

QCoro::Task<void> AccountService::sendSignInLink(QString email)
{
    return mapped(m_client->signInWithOtp(std::move(email), callbackLink()));
}

QCoro::Task<void> AccountService::sendPasswordResetEmail(QString email)
{
    return mapped(m_client->resetPasswordForEmail(std::move(email), callbackLink()));
}

QCoro::Task<void> AccountService::updatePassword(QString newPassword)
{
    auto request = discardResult(m_client->updatePassword(std::move(newPassword)));
    return mapped(std::move(request));
}

QCoro::Task<void> AccountService::reauthenticate(QString password)
{
    // Copied before the request, because a successful sign-in replaces the client's session.
    // Calling currentUser afterwards would compare the new user with itself.
    const std::optional<AccountUser> user = currentUser();
    if (!user || user->email.isEmpty())
        throw AccountAuthError(AccountAuthFailure::invalidCredentials);
    auto signIn = mapped(m_client->signInWithPassword(user->email, std::move(password)));
    const AuthSession session = co_await std::move(signIn);
    if (session.user.id != user->id)
        throw AccountAuthError(AccountAuthFailure::invalidCredentials);
}

QCoro::Task<void> AccountService::signOut()
{
    // The local scope ends this session only and leaves the user's sessions on other devices
    // alone.
    return m_client->signOut(SignOutScope::local);
}

QCoro::Task<std::optional<QString>> AccountService::exchangeCode(QString authCode)
{
    const CodeExchange exchange = co_await m_client->exchangeCodeForSession(std::move(authCode));
    co_return std::optional<QString>(exchange.redirectType);
}

} // namespace dorvalink::account

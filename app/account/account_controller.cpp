/*
 * Runs the account state machine behind the sign-in screens. Form requests put the state into
 * submitting and settle failures and sent mails themselves, while a signed-in user arrives through
 * the service's user announcements, which lead to onUserChanged and loadAccount. State changes
 * pass through emitState, which goes quiet after dispose. Since other events can intervene at
 * every wait, coroutines hold a shared_ptr to the controller, and those that would overwrite the
 * state check the stage or a sequence number first. Remembered-login and link messages are kept
 * beside the state, so changing stage does not erase them.
 */
#include "account/account_controller.h"

#include "common/async.h"

namespace dorvalink::account {

namespace {

// Shared by the form check and changePassword. kShortPasswordMessage spells out the same number,
// so the two must change together.
constexpr int kMinimumPasswordLength = 8;

QString unavailableMessage()
{
    return authFailureMessage(AccountAuthFailure::unavailable);
}

// The message for a failed request: its kind's text, or the unavailable text for anything unexpected.
QString failureMessage(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AccountAuthError& error) {
        return authFailureMessage(error.kind());
    } catch (...) {
        return unavailableMessage();
    }
}

const QString kCheckEmailMessage = QStringLiteral("이메일 주소를 확인해주세요.");
const QString kShortPasswordMessage = QStringLiteral("비밀번호는 8자 이상이어야 합니다.");
const QString kClearFailedMessage = QStringLiteral("저장된 로그인 정보를 보안 저장소에서 지우지 못했습니다. 다시 시도해주세요.");

} // namespace

bool isPlausibleEmail(const QString& text)
{
    const qsizetype at = text.indexOf(u'@');
    if (at <= 0 || text.contains(u' '))
        return false;
    const qsizetype dot = text.indexOf(u'.', at);
    return dot > at + 1;
}

// Reports one problem at a time, the e-mail's first; no value means both fields pass.
std::optional<QString> validateCredentials(const QString& email, const QString& password)
{
    if (!isPlausibleEmail(email))
        return kCheckEmailMessage;
    if (password.size() < kMinimumPasswordLength)
        return kShortPasswordMessage;
    return std::nullopt;
}

std::shared_ptr<AccountController> AccountController::create(std::shared_ptr<AccountService> service,
                                                             RememberedLoginStore rememberedLogins)
{
    // The constructor is private, so std::make_shared cannot reach it. Shared ownership is
    // required because the methods call shared_from_this and weak_from_this.
    return std::shared_ptr<AccountController>(new AccountController(std::move(service), std::move(rememberedLogins)));
}

AccountController::AccountController(std::shared_ptr<AccountService> service, RememberedLoginStore rememberedLogins)
    : m_service(std::move(service)), m_rememberedLogins(std::move(rememberedLogins))
{
}

void AccountController::emitState(AccountState state)
{
    if (m_isDisposed)
        return;
    // The state is stored before the signal so that directly connected listeners read the new one.
    m_state = std::move(state);
    Q_EMIT changed();
}

void AccountController::notify()
{
    if (!m_isDisposed)
        Q_EMIT changed();
}

// Clears the account along with the stage. The mode and e-mail are kept in the state so the form
// can be shown again as it was.
void AccountController::setSignedOut(AccountMode mode, QString email, std::optional<QString> message)
{
    emitState(AccountState{AccountStage::signedOut, mode, std::nullopt, std::move(email), std::move(message)});
}

std::optional<QString> AccountController::currentUserId() const
{
    const std::optional<AccountUser> user = m_service->currentUser();
    if (!user)
        return std::nullopt;
    return user->id;
}

void AccountController::startAccountController()
{
    if (m_isStarted || m_isDisposed)
        return;
    m_isStarted = true;
    // The controller owns this subscription, so capturing a strong pointer would let the two keep
    // each other alive.
    m_userSubscription = m_service->userChanges([weak = weak_from_this()](const std::optional<AccountUser>& user) {
        if (auto self = weak.lock())
            self->onUserChanged(user);
    });
    // The user present at the start is read directly instead of waiting for an announcement. If
    // one arrives for the same user as well, onUserChanged recognises it and does not load twice.
    const std::optional<AccountUser> user = m_service->currentUser();
    if (!user) {
        std::optional<QString> message;
        if (m_service->isSignInStatusUnknown())
            message = QStringLiteral("로그인 상태를 확인하지 못했습니다. 다시 로그인해주세요.");
        setSignedOut(AccountMode::signIn, QString(), std::move(message));
        return;
    }
    auto load = loadAccount(*user);
    (void)load;
}

// Accepts an announcement only if it matches the service's current user, then either ends the
// session or starts a load. Repeated announcements of a user already shown or being loaded change
// nothing.
void AccountController::onUserChanged(const std::optional<AccountUser>& user)
{
    if (m_isDisposed)
        return;
    const std::optional<QString> elementId = user ? std::optional<QString>(user->id) : std::nullopt;
    if (elementId != currentUserId())
        return; // stale: the client has moved on since
    if (!user) {
        m_passwordRecovery = false;
        const bool hadAccount = m_state.account.has_value() || m_state.stage == AccountStage::restoring ||
                                m_state.stage == AccountStage::signedIn;
        // Without an account the state already says nobody is signed in; a late "nobody" (the client's
        // initial announcement, say) must not reset a form request that runs or has just finished.
        if (!hadAccount && m_state.stage != AccountStage::checking)
            return;
        // Raising the sequence makes a loadAccount that is still suspended give up when it
        // resumes.
        ++m_loadSequence;
        m_loadingUserId.reset();
        std::optional<QString> message;
        // The expiry text is only for sessions that end by themselves; signOut sets the flag while
        // it runs to suppress it.
        if (hadAccount && !m_isUserSignOut)
            message = QStringLiteral("로그인 세션이 만료되었습니다. 다시 로그인해주세요.");
        setSignedOut(AccountMode::signIn, QString(), std::move(message));
        return;
    }
    if (m_state.stage == AccountStage::signedIn && m_state.account && m_state.account->user.id == user->id)
        return;
    if (m_loadingUserId == user->id)
        return;
    auto load = loadAccount(*user);
    (void)load;
}

// Shows restoring, lets the event loop run once, then shows signedIn if this load is still the
// latest. This is the only place that emits signedIn.
QCoro::Task<void> AccountController::loadAccount(AccountUser user)
{
    auto self = shared_from_this();
    // For example, a load takes number 1 and waits; a sign-out raises the counter to 2, and the
    // load resumes, sees 1 against 2 and leaves the state alone.
    const int sequence = ++m_loadSequence;
    m_loadingUserId = user.id;
    emitState(AccountState{AccountStage::restoring, AccountMode::signIn, SignedInAccount{user}, QString(), std::nullopt});
    // The loading screen gets its turn before the workspace is built.
    co_await yieldToEventLoop();
    // The user is compared as well as the number, because the service may have changed users
    // before its announcement was handled here.
    const bool current = sequence == m_loadSequence && currentUserId() == user.id;
    if (!current || m_isDisposed)
        co_return;
    m_loadingUserId.reset();
    emitState(AccountState{AccountStage::signedIn, AccountMode::signIn, SignedInAccount{user}, QString(), std::nullopt});
}

// Validates, sends the request and reports its failure in the form. A successful sign-in emits no
// new stage here; what remains is saving or clearing the remembered login.
QCoro::Task<void> AccountController::submitCredentials(QString emailText, QString password, bool isSignUp,
                                                       bool remember)
{
    auto self = shared_from_this();
    // Only the e-mail is trimmed; spaces in a password are part of it.
    const QString email = emailText.trimmed();
    const AccountMode mode = isSignUp ? AccountMode::signUp : AccountMode::signIn;
    m_linkMessage.reset();
    if (std::optional<QString> invalid = validateCredentials(email, password)) {
        setSignedOut(mode, email, std::move(invalid));
        co_return;
    }
    emitState(AccountState{AccountStage::submitting, mode, std::nullopt, email, std::nullopt});

    std::exception_ptr failure;
    try {
        if (isSignUp) {
            auto signUp = m_service->signUpWithPassword(email, password);
            co_await std::move(signUp);
        } else {
            auto signIn = m_service->signInWithPassword(email, password);
            co_await std::move(signIn);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Another outcome (a loaded account, a sign-out) may have replaced the form meanwhile; it stands.
    const bool formStillWaiting = m_state.stage == AccountStage::submitting;
    if (failure) {
        // A failure is shown only while the form still waits, so a late error cannot replace an
        // account that has loaded in the meantime.
        if (formStillWaiting)
            setSignedOut(mode, email, failureMessage(failure));
        co_return;
    }
    if (isSignUp) {
        // If the sign-up already left a user signed in, no confirmation mail is announced and the
        // user announcement decides the state.
        if (formStillWaiting && !m_service->currentUser()) {
            emitState(AccountState{AccountStage::emailSent, AccountMode::signUp, std::nullopt, email,
                                   QStringLiteral("확인 메일을 보냈습니다. 처음 한 번만 이메일에서 가입을 확인해주세요.")});
        }
        co_return;
    }

    // By now the sign-in has succeeded, so trouble with the secure store becomes a warning and
    // does not undo it. Without the remember choice, an earlier saved login is removed.
    bool kept = true;
    try {
        if (remember) {
            auto save = m_rememberedLogins.saveLogin(email, password);
            co_await std::move(save);
        } else {
            auto clear = m_rememberedLogins.clearLogin();
            co_await std::move(clear);
        }
    } catch (...) {
        kept = false;
    }
    if (kept)
        m_rememberWarning.reset();
    else if (remember)
        m_rememberWarning = QStringLiteral("로그인은 완료됐지만 자동 채움 정보를 보안 저장소에 저장하지 못했습니다.");
    else
        m_rememberWarning = QStringLiteral("로그인은 완료됐지만 이전 자동 채움 정보를 지우지 못했습니다.");
    notify();
}

QCoro::Task<void> AccountController::requestSignInLink(QString emailText)
{
    return requestMail(std::move(emailText), AccountMode::magicLink);
}

QCoro::Task<void> AccountController::requestPasswordReset(QString emailText)
{
    return requestMail(std::move(emailText), AccountMode::passwordReset);
}

// Shared path of both mail requests. Every mode other than magicLink sends a password reset mail,
// so callers should pass only the two modes used above.
QCoro::Task<void> AccountController::requestMail(QString emailText, AccountMode mode)
{
    auto self = shared_from_this();
    const QString email = emailText.trimmed();
    m_linkMessage.reset();
    if (!isPlausibleEmail(email)) {
        setSignedOut(mode, email, kCheckEmailMessage);
        co_return;
    }
    emitState(AccountState{AccountStage::submitting, mode, std::nullopt, email, std::nullopt});
    std::exception_ptr failure;
    try {
        if (mode == AccountMode::magicLink) {
            auto send = m_service->sendSignInLink(email);
            co_await std::move(send);
        } else {
            auto send = m_service->sendPasswordResetEmail(email);
            co_await std::move(send);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Another outcome replaced the form during the wait, so neither success nor failure may
    // overwrite it.
    if (m_state.stage != AccountStage::submitting)
        co_return;
    if (failure) {
        setSignedOut(mode, email, failureMessage(failure));
        co_return;
    }
    const QString sent = mode == AccountMode::magicLink
                             ? QStringLiteral("로그인 링크를 보냈습니다. 메일에서 링크를 열면 앱으로 돌아옵니다.")
                             : QStringLiteral("비밀번호 재설정 메일을 보냈습니다.");
    emitState(AccountState{AccountStage::emailSent, mode, std::nullopt, email, sent});
}

// Keeps the typed e-mail for the next form but drops the message, which belonged to the previous
// one.
void AccountController::switchMode(AccountMode mode)
{
    setSignedOut(mode, m_state.email, std::nullopt);
}

// Checks the input without any request, proves identity by the current password or an earlier
// recovery link, then updates. A returned text means the password change was not completed;
// trouble with the remembered login afterwards is only a warning.
QCoro::Task<std::optional<QString>> AccountController::changePassword(QString currentPassword, QString newPassword,
                                                                      bool recovery)
{
    auto self = shared_from_this();
    if (newPassword.size() < kMinimumPasswordLength)
        co_return std::optional<QString>(kShortPasswordMessage);
    // The caller's claim of recovery is not enough: reportRecoveryLink must have set the flag,
    // since this path skips the current password.
    if (recovery && !m_passwordRecovery)
        co_return std::optional<QString>(QStringLiteral("복구 링크를 다시 열어 본인 확인을 완료해주세요."));
    if (!recovery && currentPassword.isEmpty())
        co_return std::optional<QString>(QStringLiteral("현재 비밀번호를 입력해주세요."));

    std::exception_ptr failure;
    try {
        // Reauthentication must succeed before the update; if it throws, updatePassword is never
        // called.
        if (!recovery) {
            auto reauthenticate = m_service->reauthenticate(currentPassword);
            co_await std::move(reauthenticate);
        }
        auto update = m_service->updatePassword(newPassword);
        co_await std::move(update);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const AccountAuthError& error) {
            // The same kind has two meanings: in recovery the session from the link was refused,
            // otherwise the current password was wrong.
            if (error.kind() == AccountAuthFailure::invalidCredentials) {
                co_return std::optional<QString>(
                    recovery ? QStringLiteral("복구 링크가 만료되었거나 유효하지 않습니다. 다시 요청해주세요.")
                             : QStringLiteral("현재 비밀번호가 맞지 않습니다."));
            }
            co_return std::optional<QString>(authFailureMessage(error.kind()));
        } catch (...) {
            co_return std::optional<QString>(unavailableMessage());
        }
    }

    // One recovery link allows one successful change; after a failure the flag stays set, so the
    // user can try again.
    m_passwordRecovery = false;
    m_rememberWarning.reset();
    // The saved login may still hold the old password, so it is removed rather than updated.
    auto clear = clearRememberedLogin();
    const std::optional<QString> cleared = co_await std::move(clear);
    // Joins two texts: the prefix says the password was changed, and the clearing failure
    // completes the sentence.
    if (cleared)
        m_rememberWarning = QStringLiteral("비밀번호는 변경됐지만 ") + *cleared;
    notify();
    co_return std::optional<QString>();
}

// Uses the signed-in user's own address, not form input, and leaves the account state alone so the
// user stays signed in.
QCoro::Task<std::optional<QString>> AccountController::sendAccountPasswordReset()
{
    auto self = shared_from_this();
    const std::optional<AccountUser> user = m_service->currentUser();
    if (!user || !isPlausibleEmail(user->email))
        co_return std::optional<QString>(QStringLiteral("계정 이메일을 확인할 수 없습니다. 다시 로그인해주세요."));
    std::exception_ptr failure;
    try {
        auto send = m_service->sendPasswordResetEmail(user->email);
        co_await std::move(send);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return std::optional<QString>(failureMessage(failure));
    co_return std::optional<QString>();
}

// Turns a store failure into a returned text, so callers such as changePassword need no handler of
// their own.
QCoro::Task<std::optional<QString>> AccountController::clearRememberedLogin()
{
    auto self = shared_from_this();
    bool cleared = true;
    try {
        auto clear = m_rememberedLogins.clearLogin();
        co_await std::move(clear);
    } catch (...) {
        cleared = false;
    }
    if (!cleared)
        co_return std::optional<QString>(kClearFailedMessage);
    m_rememberWarning.reset();
    co_return std::optional<QString>();
}

QCoro::Task<std::optional<RememberedLogin>> AccountController::readRememberedLogin()
{
    auto self = shared_from_this();
    auto read = m_rememberedLogins.readLogin();
    const std::optional<RememberedLogin> login = co_await std::move(read);
    co_return login;
}

QCoro::Task<void> AccountController::signOut()
{
    auto self = shared_from_this();
    // Set before the wait because the user's disappearance may be announced while the request
    // runs, and onUserChanged would otherwise call it an expired session.
    m_isUserSignOut = true;
    // Also stops a load in progress, which could otherwise show signedIn after the sign-out.
    ++m_loadSequence;
    m_loadingUserId.reset();
    std::exception_ptr failure;
    try {
        auto signOut = m_service->signOut();
        co_await std::move(signOut);
    } catch (...) {
        failure = std::current_exception();
    }
    m_isUserSignOut = false;
    m_passwordRecovery = false;
    // The state is settled before the rethrow, so the caller sees signedOut even when the backend
    // request failed.
    setSignedOut(AccountMode::signIn, QString(), std::nullopt);
    if (failure)
        std::rethrow_exception(failure);
}

void AccountController::reportLinkFailed()
{
    if (m_isDisposed)
        return;
    // A failed link also withdraws a recovery permission granted by an earlier one.
    m_passwordRecovery = false;
    m_linkMessage = QStringLiteral(
        "인증 링크를 확인하지 못했습니다. 이 앱에서 새 링크를 요청하고 가장 최근 메일의 링크를 열어주세요.");
    notify();
}

// Recovery needs a session to change the password of, so without a current user the report has no
// effect.
void AccountController::reportRecoveryLink()
{
    if (m_isDisposed || !m_service->currentUser())
        return;
    m_passwordRecovery = true;
    m_linkMessage.reset();
    notify();
}

// Its only task is to remove an earlier link failure text; the account itself comes through the
// user announcements.
void AccountController::reportSignedInLink()
{
    if (m_isDisposed || !m_linkMessage)
        return;
    m_linkMessage.reset();
    notify();
}

void AccountController::dispose()
{
    // Set first so that nothing below, nor any coroutine resuming later, can emit a state. The
    // last state stays readable.
    m_isDisposed = true;
    ++m_loadSequence;
    m_loadingUserId.reset();
    m_userSubscription.cancel();
    // Drops every receiver of the signal, including those connected by other objects.
    disconnect(this, &AccountController::changed, nullptr, nullptr);
}

} // namespace dorvalink::account

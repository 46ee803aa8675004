/*
 * Links the workspace screen to the account controller through a bundle of values and callbacks.
 * workspaceAccountInputs takes that bundle from the controller, and setInputs stores it and opens
 * the password reset dialog when a recovery begins. The dialogs are coroutines that act through
 * the stored callbacks and the screen's hooks. This object or its screen can go away while a
 * dialog is open, so both are checked again before later use.
 */
#include "account/workspace_account.h"

#include "account/account_dialog.h"
#include "account/password_change_dialog.h"
#include "localization/korean_translation.h"

#include <QTimer>

namespace dorvalink::account {

namespace {

constexpr std::chrono::milliseconds kResultNoticeDuration{4000};

// Puts one translated notice on each line. An empty list gives none instead of an empty text, so
// the dialog can tell that there is nothing to show.
std::optional<QString> translatedNotice(const QStringList& notices)
{
    if (notices.isEmpty())
        return std::nullopt;
    QStringList shown;
    for (const QString& notice : notices)
        shown.append(shell::translateForState(notice));
    return shown.join(u'\n');
}

} // namespace

WorkspaceAccountInputs workspaceAccountInputs(const std::shared_ptr<AccountController>& controller)
{
    WorkspaceAccountInputs inputs;
    inputs.account = controller->state().account;
    // The order here is the order of the lines in the account dialog.
    for (const std::optional<QString>& notice :
         {controller->state().message, controller->rememberWarning(), controller->linkMessage()}) {
        if (notice)
            inputs.notices.append(*notice);
    }
    // The callbacks share ownership of the controller, so it lives as long as a copy of them. The
    // account, notices and recovery flag are copies taken now and need a new setInputs call to
    // change.
    inputs.signOut = [controller] { return controller->signOut(); };
    inputs.changePassword = [controller](QString current, QString next, bool recovery) {
        return controller->changePassword(std::move(current), std::move(next), recovery);
    };
    inputs.sendPasswordReset = [controller] { return controller->sendAccountPasswordReset(); };
    inputs.passwordRecoveryPending = controller->passwordRecovery();
    return inputs;
}

WorkspaceAccount::WorkspaceAccount(QWidget* screen, WorkspaceAccountHooks hooks, QObject* parent)
    : QObject(parent), m_screen(screen), m_hooks(std::move(hooks))
{
}

void WorkspaceAccount::setInputs(WorkspaceAccountInputs inputs)
{
    // Read before the move replaces it, because only the step from false to true opens the dialog.
    // Repeated inputs with the flag still true do not reopen a dialog the user has closed; a false
    // in between allows the next recovery to open one.
    const bool wasPending = m_inputs.passwordRecoveryPending;
    m_inputs = std::move(inputs);
    if (!m_inputs.passwordRecoveryPending)
        m_isRecoveryDialogOpen = false;
    else if (!wasPending)
        schedulePasswordResetDialog();
}

QCoro::Task<void> WorkspaceAccount::openAccountDialog()
{
    if (!m_inputs.account || !isMounted())
        co_return;
    QPointer<WorkspaceAccount> alive(this);
    AccountDialogContent content{m_inputs.account->user.email, translatedNotice(m_inputs.notices),
                                 static_cast<bool>(m_inputs.changePassword)};
    auto showing = showAccountDialog(m_screen, std::move(content));
    const std::optional<AccountDialogAction> action = co_await std::move(showing);
    if (!alive || !action)
        co_return;
    switch (*action) {
    case AccountDialogAction::openWebAccount: {
        auto opening = openWebAccountPage();
        co_await std::move(opening);
        break;
    }
    case AccountDialogAction::changePassword: {
        // Read after the account dialog has closed, so a recovery that began while it was open
        // still selects reset mode.
        auto opening = openPasswordChangeDialog(m_inputs.passwordRecoveryPending);
        co_await std::move(opening);
        break;
    }
    case AccountDialogAction::signOut: {
        auto signingOut = signOut();
        co_await std::move(signingOut);
        break;
    }
    }
}

QCoro::Task<void> WorkspaceAccount::signOut()
{
    if (!m_inputs.signOut)
        co_return;
    // A copy in the coroutine's own frame stays valid even if setInputs replaces the stored
    // callback during the wait.
    const std::function<QCoro::Task<void>()> run = m_inputs.signOut;
    try {
        auto signingOut = run();
        co_await std::move(signingOut);
    } catch (...) {
        // The controller is signed out whatever the backend said; the gate shows the sign-in screen.
    }
}

QCoro::Task<void> WorkspaceAccount::openPasswordChangeDialog(bool resetMode)
{
    if (!m_inputs.changePassword || !isMounted())
        co_return;
    QPointer<WorkspaceAccount> alive(this);
    PasswordChangeActions actions;
    actions.resetMode = resetMode;
    actions.onSubmit = m_inputs.changePassword;
    actions.onSendResetEmail = m_inputs.sendPasswordReset;
    auto showing = showPasswordChangeDialog(m_screen, std::move(actions));
    const std::optional<QString> result = co_await std::move(showing);
    if (!alive || !isMounted())
        co_return;
    // The hook may be unset, and then the outcome is not shown.
    if (const std::optional<QString> notice = passwordDialogNotice(result); notice && m_hooks.showTimedNotice)
        m_hooks.showTimedNotice(*notice, kResultNoticeDuration);
}

void WorkspaceAccount::schedulePasswordResetDialog()
{
    if (!m_inputs.passwordRecoveryPending || m_isRecoveryDialogOpen)
        return;
    // Stays set after the dialog closes; setInputs clears it once the recovery is no longer
    // pending.
    m_isRecoveryDialogOpen = true;
    // Waits for the next pass of the event loop, so the dialog does not open inside setInputs.
    // Destroying this object cancels the timer, and the recovery is checked again because it may
    // have ended by then.
    QTimer::singleShot(0, this, [this] {
        if (!isMounted() || !m_inputs.passwordRecoveryPending)
            return;
        auto opening = openPasswordChangeDialog(true);
        (void)opening;
    });
}

QCoro::Task<void> WorkspaceAccount::openWebAccountPage()
{
    auto opening = openWebPageOrReport(webAccountPageUrl(), webAccountPageFailureMessage());
    co_await std::move(opening);
}

// The openWebPage hook must be set, as it is called without a check. showMessageDialog may be
// empty, and a failure then goes unreported.
QCoro::Task<void> WorkspaceAccount::openWebPageOrReport(QUrl url, QString failureMessage)
{
    QPointer<WorkspaceAccount> alive(this);
    const std::function<QCoro::Task<bool>(QUrl)> open = m_hooks.openWebPage;
    auto opening = open(std::move(url));
    const bool opened = co_await std::move(opening);
    if (opened || !alive || !isMounted() || !m_hooks.showMessageDialog)
        co_return;
    const std::function<QCoro::Task<void>(QString)> report = m_hooks.showMessageDialog;
    auto reporting = report(std::move(failureMessage));
    co_await std::move(reporting);
}

} // namespace dorvalink::account

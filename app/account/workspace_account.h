#pragma once

// The account as the signed-in workspace reaches it: the account dialog from the top bar, the password
// dialog (in reset mode by itself once per recovery link), the web account page, and the short notices
// that confirm a result. The workspace screen's state holds one `WorkspaceAccount` and hands it the
// inputs the auth gate gives the screen; the screen supplies the notice, message dialog and web opener.

#include "account/account_controller.h"
#include "shell/kit/system_opener.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace dorvalink::account {

// What the auth gate gives the workspace screen about the account. Empty in the local-only view.
struct WorkspaceAccountInputs {
    std::optional<SignedInAccount> account;
    // The controller's message, remembered-login warning and link message that are present (Korean
    // source texts, translated when shown, one per line).
    QStringList notices;
    std::function<QCoro::Task<void>()> signOut;
    // (current password, new password, recovery) → a message, or none once changed.
    std::function<QCoro::Task<std::optional<QString>>(QString, QString, bool)> changePassword;
    // → a message, or none once the mail went out.
    std::function<QCoro::Task<std::optional<QString>>()> sendPasswordReset;
    bool passwordRecoveryPending = false;
};

// The inputs of a signed-in workspace, taken from the controller as it stands now.
WorkspaceAccountInputs workspaceAccountInputs(const std::shared_ptr<AccountController>& controller);

// What the workspace screen lends. The texts are Korean source texts; the screen translates them.
struct WorkspaceAccountHooks {
    std::function<void(QString text, std::chrono::milliseconds duration)> showTimedNotice;
    std::function<QCoro::Task<void>(QString text)> showMessageDialog;
    // True when a page was opened.
    std::function<QCoro::Task<bool>(QUrl url)> openWebPage = shell::openWebPage;
};

class WorkspaceAccount : public QObject {
    Q_OBJECT
public:
    // `screen` is the workspace screen: the dialogs' parent, and gone once the screen is unmounted.
    WorkspaceAccount(QWidget* screen, WorkspaceAccountHooks hooks, QObject* parent = nullptr);

    const WorkspaceAccountInputs& inputs() const { return m_inputs; }
    // New inputs from the gate: a recovery that ends forgets its dialog; one that begins schedules it.
    void setInputs(WorkspaceAccountInputs inputs);
    // The screen's start: a recovery already pending gets its dialog.
    void start() { schedulePasswordResetDialog(); }

    // The top bar's account button: shows the dialog and then runs what was chosen in it.
    QCoro::Task<void> openAccountDialog();
    QCoro::Task<void> openPasswordChangeDialog(bool resetMode);
    // Opens the reset-mode dialog after the next frame, once per recovery.
    void schedulePasswordResetDialog();
    bool isRecoveryDialogOpen() const { return m_isRecoveryDialogOpen; }
    QCoro::Task<void> openWebAccountPage();
    QCoro::Task<void> openWebPageOrReport(QUrl url, QString failureMessage);

private:
    bool isMounted() const { return !m_screen.isNull(); }
    QCoro::Task<void> signOut();

    QPointer<QWidget> m_screen;
    WorkspaceAccountHooks m_hooks;
    WorkspaceAccountInputs m_inputs;
    bool m_isRecoveryDialogOpen = false;
};

} // namespace dorvalink::account

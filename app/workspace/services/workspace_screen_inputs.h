#pragma once

// What the screen above the workspace (the auth gate) hands it: the signed-in account as the top bar shows
// it, with the way to its dialog, or the local mode with its sign-in action. The account's own actions
// (sign-out, password change and reset, its notices) stay with the account's side of the page, which
// opens the dialog.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace dorvalink::workspace {

// The signed-in account as the workspace shows it.
struct SignedInUser {
    QString userId;
    QString email;
};

struct WorkspaceScreenInputs {
    // None when signed out (the local workspace).
    std::optional<SignedInUser> account;
    // The top bar's account button: the account dialog and what the user chooses there (signed in only).
    std::function<QCoro::Task<void>()> openAccountDialog;
    // Whether a password-recovery sign-in still waits for its new password, asked afresh each time (none:
    // never): automatic release checks stay off meanwhile.
    std::function<bool()> isPasswordRecoveryPending;
    // The screen runs signed out; exports are refused.
    bool localMode = false;
    // Opens the sign-in screen (signed out only).
    std::function<void()> signIn;
    // Always empty in the application; tests list sources here.
    QStringList initialSourcePdfs;
};

} // namespace dorvalink::workspace

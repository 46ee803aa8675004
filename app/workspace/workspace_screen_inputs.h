#pragma once

// What the screen above the workspace (the auth gate) hands it: the signed-in account and its actions, or
// the local mode with its sign-in action. The account issue narrows these to its own types later; until
// then they are plain values and callbacks.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace dorvalink::workspace {

// The signed-in account as the workspace shows it.
struct WorkspaceAccount {
    QString userId;
    QString email;
};

struct WorkspaceScreenInputs {
    // None when signed out (the local workspace).
    std::optional<WorkspaceAccount> account;
    // Account messages joined by "\n"; shown at the foot of the account dialog.
    std::optional<QString> notice;
    std::function<QCoro::Task<void>()> signOut;
    // (current password, new password, recovery) → a Korean message, or none on success.
    std::function<QCoro::Task<std::optional<QString>>(QString, QString, bool)> changePassword;
    // → a Korean message, or none on success.
    std::function<QCoro::Task<std::optional<QString>>()> sendPasswordReset;
    // The top bar's account button: the account dialog and what the user chooses there (signed in only).
    std::function<QCoro::Task<void>()> openAccountDialog;
    // A password-recovery sign-in is pending: the reset dialog opens once and automatic release checks stay off.
    bool passwordRecoveryPending = false;
    // The screen runs signed out; exports are refused.
    bool localMode = false;
    // Opens the sign-in screen (signed out only).
    std::function<void()> signIn;
    // Always empty in the application; tests list sources here.
    QStringList initialSourcePdfs;
};

} // namespace dorvalink::workspace

#pragma once

// The account state the screens are chosen by: the stage, the sign-in form's mode, the signed-in
// account, the e-mail of the last form submission and a message (a Korean source text).

#include "account/account_auth.h"

#include <QString>

#include <optional>

namespace dorvalink::account {

enum class AccountStage {
    checking,   // the stored session has not been looked at yet (loading screen)
    signedOut,  // sign-in screen, idle
    submitting, // sign-in screen, a form request runs
    emailSent,  // sign-in screen, the backend accepted a mail request
    restoring,  // a backend user is signed in and the account is being prepared (loading screen)
    signedIn,   // the workspace
};

enum class AccountMode { signIn, signUp, magicLink, passwordReset };

enum class AccountAuthLinkResult { ignored, signedIn, passwordRecovery, failed };

struct SignedInAccount {
    AccountUser user;
    bool operator==(const SignedInAccount&) const = default;
};

struct AccountState {
    AccountStage stage = AccountStage::checking;
    AccountMode mode = AccountMode::signIn;
    std::optional<SignedInAccount> account;
    QString email;
    std::optional<QString> message;
    bool operator==(const AccountState&) const = default;
};

// The sign-in screen is shown in these stages, the loading screen in checking and restoring.
inline bool isSignInStage(AccountStage stage)
{
    return stage == AccountStage::signedOut || stage == AccountStage::submitting || stage == AccountStage::emailSent;
}

} // namespace dorvalink::account

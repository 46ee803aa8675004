#pragma once

// The account dialog of the signed-in workspace: the sign-in e-mail, the account messages, and the ways
// on (the web account page, the password change, sign-out). It closes before its follow-up starts: the
// caller gets the chosen action and runs it.

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

class QWidget;

namespace dorvalink::account {

enum class AccountDialogAction { openWebAccount, changePassword, signOut };

struct AccountDialogContent {
    QString email;
    // The account messages, already translated and joined by line breaks.
    std::optional<QString> notice;
    bool canChangePassword = false;
};

QWidget* buildAccountDialog(const AccountDialogContent& content);
// Shows the dialog with showAppDialog (a click outside closes it); none when it was just closed.
QCoro::Task<std::optional<AccountDialogAction>> showAccountDialog(QWidget* parent, AccountDialogContent content);

// The product web site's account page, and the message when it cannot be opened.
QUrl webAccountPageUrl();
QString webAccountPageFailureMessage();

} // namespace dorvalink::account

/*
 * Builds the account dialog as a widget tree and turns the click that closes it into an optional
 * action. Each button closes the dialog itself: an action travels as an int through
 * closeDialogWith, comes out of showAppDialog in showAccountDialog and is cast back to the enum
 * there, while the close button sends none. The last two functions give the address of the web
 * account page and the text for a failure to open it.
 */
#include "account/account_dialog.h"

#include "account/account_dialog_frame.h"
#include "common/site_url.h"
#include "localization/korean_translation.h"
#include "shell/kit/app_button.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/text_size.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvalink::account {

namespace {

constexpr int kBodyWidth = 390;

QString shown(const char16_t* korean)
{
    return shell::translateForState(QString::fromUtf16(korean));
}

// Makes a button that ends the dialog. An empty action is not the same as the first enum value:
// openWebAccount is 0 and is passed on as a result, while an empty action closes without one.
QPushButton* actionButton(QWidget* dialog, const char16_t* label, const char* key, shell::AppButtonVariant variant,
                          std::optional<AccountDialogAction> action)
{
    QPushButton* button = shell::makeAppButton(shown(label), variant, QString::fromLatin1(key), dialog);
    // The dialog is the context object, so the connection ends with it. The action is captured by
    // value because the parameter is gone by the time of the click.
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, action] {
        if (action)
            shell::closeDialogWith(dialog, static_cast<int>(*action));
        else
            shell::closeDialog(dialog);
    });
    return button;
}

} // namespace

QWidget* buildAccountDialog(const AccountDialogContent& content)
{
    auto* dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("account-dialog"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* icon = new shell::AppIcon(QStringLiteral("account_circle"), 32.0,
                                    dialog->palette().color(QPalette::Highlight), dialog);
    column->addWidget(icon, 0, Qt::AlignLeft);
    column->addWidget(dialogTitle(shown(u"내 계정"), dialog));

    auto* body = new QWidget(dialog);
    // The fixed width gives the word-wrapped labels their line length, so a long notice grows
    // downward instead of widening the dialog.
    body->setFixedWidth(kBodyWidth);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 4, 0, 8);
    bodyColumn->setSpacing(4);
    auto* caption = new QLabel(shown(u"로그인 이메일"), body);
    shell::setTextSize(caption, 13);
    caption->setStyleSheet(QStringLiteral("color:%1").arg(shell::appPaletteOf(dialog).mutedText.name()));
    auto* email = new QLabel(content.email, body);
    email->setObjectName(QStringLiteral("account-email"));
    email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    email->setWordWrap(true);
    bodyColumn->addWidget(caption);
    bodyColumn->addWidget(email);
    if (content.notice) {
        auto* notice = new QLabel(*content.notice, body);
        notice->setObjectName(QStringLiteral("account-notice"));
        notice->setWordWrap(true);
        notice->setStyleSheet(QStringLiteral("color:%1").arg(shell::themeColorsOf(dialog).error.name()));
        bodyColumn->addSpacing(8);
        bodyColumn->addWidget(notice);
    }
    column->addWidget(body);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    QPushButton* web = actionButton(dialog, u"웹에서 계정 관리", "open-web-account", shell::AppButtonVariant::text,
                                    AccountDialogAction::openWebAccount);
    web->setIcon(shell::makeAppIcon(QStringLiteral("open_in_new"), dialog->palette().color(QPalette::Highlight)));
    buttons->addWidget(web);
    if (content.canChangePassword) {
        buttons->addWidget(actionButton(dialog, u"비밀번호 변경", "change-account-password",
                                        shell::AppButtonVariant::text, AccountDialogAction::changePassword));
    }
    buttons->addWidget(actionButton(dialog, u"로그아웃", "sign-out-account", shell::AppButtonVariant::text,
                                    AccountDialogAction::signOut));
    // Takes the spare width, so the close button stands at the right edge, apart from the actions.
    buttons->addStretch();
    buttons->addWidget(actionButton(dialog, u"닫기", "close-account-dialog", shell::AppButtonVariant::filled, std::nullopt));
    column->addLayout(buttons);
    return dialog;
}

QCoro::Task<std::optional<AccountDialogAction>> showAccountDialog(QWidget* parent, AccountDialogContent content)
{
    // The builder owns the content after the move and does not depend on this coroutine's
    // parameter when it is called.
    shell::AppDialogBuilder build = [content = std::move(content)](shell::AppDialogRoute&) -> QWidget* {
        return buildAccountDialog(content);
    };
    auto showing = shell::showAppDialog<int>(parent, std::move(build));
    const std::optional<int> chosen = co_await std::move(showing);
    if (!chosen)
        co_return std::optional<AccountDialogAction>();
    // The int is one that actionButton cast from the enum: changePassword goes out as 1 and comes
    // back as changePassword.
    co_return std::optional<AccountDialogAction>(static_cast<AccountDialogAction>(*chosen));
}

QUrl webAccountPageUrl()
{
    return siteUrl(QStringLiteral("/account"));
}

QString webAccountPageFailureMessage()
{
    // The path is spelled out here as well as in webAccountPageUrl; a change to one needs the same
    // change to the other.
    return QStringLiteral("계정 페이지를 열지 못했습니다. ") + siteHost() + QStringLiteral("/account") +
           QStringLiteral("를 확인해주세요.");
}

} // namespace dorvalink::account

#pragma once

// The full-window sign-in screen in its four modes (password sign-in, sign-up, e-mail sign-in link,
// password-reset mail). Requests go through the account controller; the screen itself checks the sign-up
// confirmation, keeps its own notice, and fills the form from the remembered login without ever
// replacing what the user typed. It follows the controller's state on every change. The top-right corner
// is left for the shell's theme and language menus.

#include "account/account_controller.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace dorvalink::shell {
class AppIcon;
class LabeledField;
class MaskedPasswordField;
class ProgressRing;
class SwitchRow;
} // namespace dorvalink::shell

namespace dorvalink::account {

class SignInScreen : public QWidget {
    Q_OBJECT
public:
    SignInScreen(std::shared_ptr<AccountController> controller, std::function<void()> onUseLocal,
                 std::optional<QString> linkMessage, QWidget* parent = nullptr);
    ~SignInScreen() override;

    // The controller's link message, already translated by the gate.
    void setLinkMessage(std::optional<QString> message);
    // Puts the shell's menus into the window's top-right corner.
    void setCornerWidget(QWidget* widget);

    bool rememberLogin() const { return m_rememberLogin; }
    bool userEdited() const { return m_userEdited; }
    const std::optional<QString>& localNotice() const { return m_localNotice; }

private:
    void buildContent();
    void syncFromState();
    void retranslate();
    void showNotices();
    void setRemember(bool on);
    void markEdited() { m_userEdited = true; }

    void submitSignInForm();
    void onEmailEnter();
    void onPasswordEnter();
    void onRememberChanged(bool value);
    QCoro::Task<void> fillRememberedLogin();
    QCoro::Task<void> forgetRememberedLogin();

    std::shared_ptr<AccountController> m_controller;
    std::function<void()> m_onUseLocal;
    std::optional<QString> m_linkMessage;
    std::optional<QString> m_localNotice;
    bool m_rememberLogin = false;
    bool m_userEdited = false;

    QWidget* m_cornerWidget = nullptr;
    QLabel* m_logo = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLineEdit* m_email = nullptr;
    shell::LabeledField* m_emailField = nullptr;
    shell::MaskedPasswordField* m_password = nullptr;
    shell::LabeledField* m_passwordField = nullptr;
    shell::MaskedPasswordField* m_confirmation = nullptr;
    shell::LabeledField* m_confirmationField = nullptr;
    shell::SwitchRow* m_remember = nullptr;
    QPushButton* m_submit = nullptr;
    shell::AppIcon* m_submitIcon = nullptr;
    shell::ProgressRing* m_submitRing = nullptr;
    QLabel* m_submitLabel = nullptr;
    QWidget* m_statusBox = nullptr;
    shell::AppIcon* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    QLabel* m_linkMessageLabel = nullptr;
    QLabel* m_localNoticeLabel = nullptr;
    QPushButton* m_toSignIn = nullptr;
    QPushButton* m_toSignUp = nullptr;
    QPushButton* m_toPasswordReset = nullptr;
    QPushButton* m_toMagicLink = nullptr;
    QPushButton* m_useLocal = nullptr;
    QLabel* m_localNote = nullptr;
};

} // namespace dorvalink::account

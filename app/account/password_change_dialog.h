#pragma once

// The password dialog: a change with the current password, or, after a recovery link (reset mode), a new
// password without it. A refusal shows under the fields and the dialog stays open with what was typed;
// while a request runs every button is disabled. It closes with "changed" after a change and with
// "email_sent" after a reset mail; otherwise without a result.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace dorvalink::shell {
class MaskedPasswordField;
} // namespace dorvalink::shell

namespace dorvalink::account {

inline const QString kPasswordChanged = QStringLiteral("changed");
inline const QString kResetEmailSent = QStringLiteral("email_sent");

struct PasswordChangeActions {
    bool resetMode = false;
    // (current password, new password, recovery) → a message, or none once the password is changed.
    std::function<QCoro::Task<std::optional<QString>>(QString, QString, bool)> onSubmit;
    // → a message, or none once the mail went out; empty when the dialog offers no reset mail.
    std::function<QCoro::Task<std::optional<QString>>()> onSendResetEmail;
};

class PasswordChangeDialog : public QWidget {
    Q_OBJECT
public:
    explicit PasswordChangeDialog(PasswordChangeActions actions, QWidget* parent = nullptr);
    ~PasswordChangeDialog() override;

    // The field that takes the focus when the dialog opens.
    QWidget* initialFocus() const;
    bool isBusy() const { return m_isBusy; }
    const std::optional<QString>& errorText() const { return m_errorText; }

private:
    QCoro::Task<void> submitPasswordChange();
    QCoro::Task<void> sendResetEmailFromDialog();
    // Runs one request with the buttons disabled; closes with `resultOnSuccess`, or shows the message.
    QCoro::Task<void> runRequest(std::function<QCoro::Task<std::optional<QString>>()> request, QString resultOnSuccess);
    void setBusy(bool busy);
    void showError(std::optional<QString> message);

    PasswordChangeActions m_actions;
    bool m_isBusy = false;
    std::optional<QString> m_errorText;
    shell::MaskedPasswordField* m_current = nullptr;
    shell::MaskedPasswordField* m_new = nullptr;
    shell::MaskedPasswordField* m_confirmation = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_sendReset = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_submit = nullptr;
};

// Shows the dialog with showAppDialog and gives its result.
QCoro::Task<std::optional<QString>> showPasswordChangeDialog(QWidget* parent, PasswordChangeActions actions);

// The short notice that confirms a dialog result ("changed", "email_sent"), or none.
std::optional<QString> passwordDialogNotice(const std::optional<QString>& result);

} // namespace dorvalink::account

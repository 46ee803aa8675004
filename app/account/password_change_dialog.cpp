/*
 * Shows the form for a new password and carries out its requests. Submitting and asking for a
 * reset mail both go through runRequest, which blocks the buttons, awaits the caller's action and
 * then closes the dialog with a result code or shows the failure in the form.
 * showPasswordChangeDialog passes that code to its caller, and passwordDialogNotice turns it into
 * the text for the user. m_isBusy keeps the two requests from overlapping.
 */
#include "account/password_change_dialog.h"

#include "account/account_dialog_frame.h"
#include "localization/korean_translation.h"
#include "shell/kit/app_button.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/labeled_field.h"
#include "shell/kit/masked_password_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvalink::account {

namespace {

constexpr int kBodyWidth = 360;

QString shown(const char16_t* korean)
{
    return shell::translateForState(QString::fromUtf16(korean));
}

// Returns the inner field, not the labelled wrapper that goes into the column, since the dialog
// later reads and clears the text itself.
shell::MaskedPasswordField* addPasswordField(QVBoxLayout* column, QWidget* parent, const char* key,
                                             const char16_t* label, const char16_t* supporting = nullptr)
{
    auto* field = new shell::MaskedPasswordField(QString::fromLatin1(key), parent);
    auto* labeled = new shell::LabeledField(field, parent);
    labeled->setLabel(shown(label));
    if (supporting)
        labeled->setSupportingText(shown(supporting));
    column->addWidget(labeled);
    return field;
}

} // namespace

PasswordChangeDialog::PasswordChangeDialog(PasswordChangeActions actions, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("password-change-dialog"));
    setFixedWidth(kBodyWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(dialogTitle(shown(m_actions.resetMode ? u"비밀번호 재설정" : u"비밀번호 변경"), this));

    // In reset mode no field is made and m_current has to stay null: the destructor, initialFocus
    // and submitPasswordChange test it to tell the two forms apart.
    if (!m_actions.resetMode)
        m_current = addPasswordField(column, this, "current-account-password", u"현재 비밀번호");
    m_new = addPasswordField(column, this, "new-account-password", u"새 비밀번호", u"8자 이상 입력하세요.");
    m_confirmation = addPasswordField(column, this, "confirm-account-password", u"새 비밀번호 확인");

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("password-change-error"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color:%1").arg(shell::themeColorsOf(this).error.name()));
    m_error->hide();
    column->addWidget(m_error);

    // Without the button m_sendReset stays null, which setBusy allows for.
    if (!m_actions.resetMode && m_actions.onSendResetEmail) {
        // On a row of its own: the longest label of the dialog in every language.
        m_sendReset = shell::makeAppButton(shown(u"현재 비밀번호가 없다면 이메일 재설정"), shell::AppButtonVariant::text,
                                           QStringLiteral("send-account-reset-email"), this);
        // A QCoro task starts at once and runs on when its handle is dropped, so the click handler
        // need not keep it. The request can therefore outlive the dialog, which runRequest guards
        // against.
        connect(m_sendReset, &QPushButton::clicked, this, [this] {
            auto sending = sendResetEmailFromDialog();
            (void)sending;
        });
        column->addWidget(m_sendReset, 0, Qt::AlignLeft);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch();
    m_cancel = shell::makeAppButton(shown(u"취소"), shell::AppButtonVariant::text, QStringLiteral("cancel-password-change"), this);
    connect(m_cancel, &QPushButton::clicked, this, [this] { shell::closeDialog(this); });
    m_submit = shell::makeAppButton(shown(u"변경"), shell::AppButtonVariant::filled, QStringLiteral("submit-password-change"), this);
    connect(m_submit, &QPushButton::clicked, this, [this] {
        auto submitting = submitPasswordChange();
        (void)submitting;
    });
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_submit);
    column->addLayout(buttons);
}

// Empties the typed passwords before the fields go. They are still alive here, because QWidget
// deletes its children in its own destructor, after this body.
PasswordChangeDialog::~PasswordChangeDialog()
{
    for (shell::MaskedPasswordField* field : {m_current, m_new, m_confirmation}) {
        if (field)
            field->clear();
    }
}

QWidget* PasswordChangeDialog::initialFocus() const
{
    return m_current ? m_current : m_new;
}

// Only the buttons are blocked. Typing during a request does not alter it, as submitPasswordChange
// has already copied the texts.
void PasswordChangeDialog::setBusy(bool busy)
{
    m_isBusy = busy;
    for (QPushButton* button : {m_sendReset, m_cancel, m_submit}) {
        if (button)
            button->setEnabled(!busy);
    }
    m_submit->setText(busy ? shown(u"처리 중…") : shown(u"변경"));
}

// None both empties and hides the label. m_errorText keeps the message as it was before
// translation.
void PasswordChangeDialog::showError(std::optional<QString> message)
{
    m_errorText = std::move(message);
    m_error->setText(m_errorText ? shell::translateForState(*m_errorText) : QString());
    m_error->setVisible(m_errorText.has_value());
}

QCoro::Task<void> PasswordChangeDialog::submitPasswordChange()
{
    // The disabled button stops clicks, but not a direct call of this method.
    if (m_isBusy)
        co_return;
    // A mismatch ends here, before runRequest, so nothing is sent and the form stays usable.
    if (m_new->text() != m_confirmation->text()) {
        showError(QStringLiteral("새 비밀번호와 확인이 일치하지 않습니다."));
        co_return;
    }
    // Everything is captured by value, so the action never reaches back into the dialog's fields.
    // In reset mode it gets an empty current password and `recovery` set to true.
    std::function<QCoro::Task<std::optional<QString>>()> request =
        [submit = m_actions.onSubmit, current = m_current ? m_current->text() : QString(), next = m_new->text(),
         recovery = m_actions.resetMode] { return submit(current, next, recovery); };
    auto running = runRequest(std::move(request), kPasswordChanged);
    co_await std::move(running);
}

QCoro::Task<void> PasswordChangeDialog::sendResetEmailFromDialog()
{
    if (m_isBusy || !m_actions.onSendResetEmail)
        co_return;
    auto running = runRequest(m_actions.onSendResetEmail, kResetEmailSent);
    co_await std::move(running);
}

// `request` is taken by value so that it lives in this coroutine's frame until the await is over;
// an action that is itself a coroutine lambda needs its captures for that long.
QCoro::Task<void> PasswordChangeDialog::runRequest(std::function<QCoro::Task<std::optional<QString>>()> request,
                                                   QString resultOnSuccess)
{
    // Set before request() is called, because the action already runs up to its first suspension
    // inside that call.
    setBusy(true);
    showError(std::nullopt);
    // The dialog may be destroyed during the await. The pointer then turns null, and it has to be
    // tested before any member is touched; the locals are unaffected, as they belong to the
    // coroutine frame.
    QPointer<PasswordChangeDialog> alive(this);
    auto running = request();
    const std::optional<QString> failure = co_await std::move(running);
    if (!alive)
        co_return;
    // An empty answer means success. The dialog stays busy while it closes, so no second request
    // can start in between.
    if (!failure) {
        shell::closeDialogWith(this, resultOnSuccess);
        co_return;
    }
    setBusy(false);
    showError(failure);
}

QCoro::Task<std::optional<QString>> showPasswordChangeDialog(QWidget* parent, PasswordChangeActions actions)
{
    shell::AppDialogBuilder build = [actions = std::move(actions)](shell::AppDialogRoute& route) -> QWidget* {
        // The actions are copied from the builder's capture into the dialog, which thus does not
        // depend on the builder living on.
        auto* dialog = new PasswordChangeDialog(actions);
        route.setInitialFocus(dialog->initialFocus());
        return dialog;
    };
    auto showing = shell::showAppDialog<QString>(parent, std::move(build));
    std::optional<QString> result = co_await std::move(showing);
    co_return result;
}

// An empty result equals neither code, so it gives no notice, and nor does an unknown code.
std::optional<QString> passwordDialogNotice(const std::optional<QString>& result)
{
    if (result == kPasswordChanged)
        return QStringLiteral("비밀번호를 변경했습니다.");
    if (result == kResetEmailSent)
        return QStringLiteral("계정 이메일로 재설정 링크를 보냈습니다. 링크를 열어 새 비밀번호를 설정하세요.");
    return std::nullopt;
}

} // namespace dorvalink::account

/*
 * Asks a yes-or-no question in an app dialog and hands the answer to the awaiting coroutine. A
 * builder lambda lays out the title, the message and two buttons, each of which closes the dialog
 * with its own bool.
 */
#include "workspace/services/confirm_action.h"

#include "localization/app_localizations.h"
#include "shell/kit/app_button.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/text_size.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvalink::workspace {

namespace {

QLabel* dialogLabel(const QString& text, shell::TextRole role, const QString& key, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(key);
    // Wrapping under a capped width makes a long text grow downwards instead of stretching the
    // dialog.
    label->setWordWrap(true);
    label->setMaximumWidth(480);
    shell::setTextStyle(label, role);
    return label;
}

} // namespace

// The strings are taken by value so that the coroutine's frame owns them; references could dangle
// once it is suspended.
QCoro::Task<bool> confirmAction(QWidget* context, QString title, QString message)
{
    const shell::AppLocalizations texts = shell::appLocalizationsOf();
    const QString cancelText = texts.cancelButton();
    const QString okText = texts.okButton();
    // The button texts are read once, before the dialog opens, and the lambda copies all it uses,
    // so it does not depend on this function's locals.
    shell::AppDialogBuilder builder = [title, message, cancelText, okText](shell::AppDialogRoute&) {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("confirm-action-dialog"));
        auto* column = new QVBoxLayout(content);
        column->setSpacing(14);
        column->addWidget(dialogLabel(title, shell::TextRole::titleLarge, QStringLiteral("confirm-action-title"), content));
        column->addWidget(dialogLabel(message, shell::TextRole::bodyMedium, QStringLiteral("confirm-action-message"), content));
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch(1);
        QPushButton* cancel = shell::makeAppButton(cancelText, shell::AppButtonVariant::text,
                                                   QStringLiteral("confirm-action-cancel"), content);
        // The button is also the connection's context, so the handler cannot run after the button
        // it captures is gone.
        QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { shell::closeDialogWith(cancel, false); });
        QPushButton* ok = shell::makeAppButton(okText, shell::AppButtonVariant::filled,
                                               QStringLiteral("confirm-action-ok"), content);
        QObject::connect(ok, &QPushButton::clicked, ok, [ok] { shell::closeDialogWith(ok, true); });
        buttons->addWidget(cancel);
        buttons->addWidget(ok);
        column->addLayout(buttons);
        return content;
    };
    QCoro::Task<std::optional<bool>> asking = shell::showAppDialog<bool>(context, std::move(builder), true);
    const std::optional<bool> answer = co_await std::move(asking);
    // A dialog that ends without either button gives an empty optional, which counts as a refusal.
    co_return answer.value_or(false);
}

} // namespace dorvalink::workspace

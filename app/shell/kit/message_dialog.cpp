/*
 * Shows a one-button dialog and suspends the calling coroutine until it is closed. The builder
 * lambda creates the content, its OK button closes the dialog, and that lets the awaited task
 * finish.
 */
#include "shell/kit/message_dialog.h"

#include "localization/app_localizations.h"
#include "shell/kit/app_button.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/text_size.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvalink::shell {

QCoro::Task<void> showMessageDialog(QWidget* parent, QString text)
{
    const QString okText = appLocalizationsOf().okButton();
    // Both strings are captured by value, so the builder does not depend on this coroutine's
    // locals.
    AppDialogBuilder builder = [text, okText](AppDialogRoute&) {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("app-message-dialog"));
        auto* column = new QVBoxLayout(content);
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        // Top alignment keeps the icon beside the first line when the message wraps.
        row->addWidget(new AppIcon(QStringLiteral("info_outline"), 24.0, std::nullopt, content), 0, Qt::AlignTop);
        auto* message = new QLabel(text, content);
        message->setObjectName(QStringLiteral("app-message-text"));
        message->setWordWrap(true);
        message->setMaximumWidth(480);
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setTextSize(message, 14);
        row->addWidget(message, 1);
        column->addLayout(row);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        QPushButton* ok = makeAppButton(okText, AppButtonVariant::text, QStringLiteral("app-message-ok"), content);
        // The button is also the connection's context, so the connection ends with it.
        QObject::connect(ok, &QPushButton::clicked, ok, [ok] { closeDialog(ok); });
        buttons->addWidget(ok);
        column->addLayout(buttons);
        return content;
    };
    QCoro::Task<std::optional<QVariant>> shown = showAppDialogValue(parent, std::move(builder), true);
    // The dialog's value is dropped, since the caller only learns that the message has closed.
    co_await std::move(shown);
}

} // namespace dorvalink::shell

/*
 * Shows two password fields and closes with the password once checkNewBackupPassword finds no
 * problem; until then the dialog stays open with the problem's text. The function only prepares
 * the builder and passes it to showPasswordDialog, whose task it returns.
 */
#include "backup/dialogs/backup_password_dialog.h"

#include "backup/dialogs/backup_dialog_checks.h"
#include "backup/dialogs/password_fields.h"
#include "localization/app_localizations.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/dialog_layout.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace dorvalink::backup {

QCoro::Task<std::optional<QString>> showBackupPasswordDialog(QWidget* parent, QString title)
{
    // The title is captured by value because this function is no coroutine: its parameters end
    // when it returns, while the builder lives on in the call it is moved into.
    shell::AppDialogBuilder build = [title](shell::AppDialogRoute& route) -> QWidget* {
        const shell::AppLocalizations texts = shell::appLocalizationsOf();
        auto* layout = new shell::AppDialogLayout(QStringLiteral("lock_outline"), title, 440);
        layout->addParagraph(texts.backupPasswordRulesHint());
        auto* password = addPasswordField(layout->body(), texts.backupPasswordLabel(), QStringLiteral("backup-password"));
        auto* confirmation = addPasswordField(layout->body(), texts.confirmBackupPasswordLabel(),
                                              QStringLiteral("backup-password-confirmation"));
        layout->errorLabel();
        route.setInitialFocus(password);
        // Both fields are listed, since the confirmation holds the same secret as the password.
        clearFieldsWhenClosed(route, {password, confirmation});

        layout->addCloseButton(texts.cancelButton(), QStringLiteral("backup-password-cancel"));
        QPushButton* submit = layout->addButton(texts.continueButton(), shell::AppButtonVariant::filled,
                                                QStringLiteral("confirm-backup-password"));
        QObject::connect(submit, &QPushButton::clicked, layout, [layout, password, confirmation] {
            const std::optional<BackupInputProblem> problem = checkNewBackupPassword(password->text(), confirmation->text());
            // Set on each press, so a pass clears the message of an earlier failed one with an
            // empty text.
            layout->setError(problem ? backupInputProblemText(*problem) : QString());
            if (!problem)
                shell::closeDialogWith(layout, password->text());
        });
        return layout;
    };
    return showPasswordDialog(parent, std::move(build));
}

} // namespace dorvalink::backup

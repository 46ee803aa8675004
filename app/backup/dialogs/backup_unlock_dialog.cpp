/*
 * Asks for one password, with the error of the attempt before already in view, and closes with the
 * text once it is not empty. Whether the password fits the backup is not decided here; the caller
 * passes the outcome back in as previousError when it asks again.
 */
#include "backup/dialogs/backup_unlock_dialog.h"

#include "backup/dialogs/password_fields.h"
#include "localization/app_localizations.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/dialog_layout.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace dorvalink::backup {

QCoro::Task<std::optional<QString>> showBackupUnlockDialog(QWidget* parent, QString previousError)
{
    // The error is captured by value, as the builder is moved on and must not refer to a parameter
    // of a function that has returned.
    shell::AppDialogBuilder build = [previousError](shell::AppDialogRoute& route) -> QWidget* {
        const shell::AppLocalizations texts = shell::appLocalizationsOf();
        auto* layout = new shell::AppDialogLayout(QStringLiteral("lock_open"), texts.enterBackupPasswordTitle(), 420);
        layout->addParagraph(texts.verificationOnlyPasswordHint());
        auto* password = addPasswordField(layout->body(), texts.backupPasswordLabel(), QStringLiteral("import-backup-password"));
        layout->setError(previousError);
        route.setInitialFocus(password);
        clearFieldsWhenClosed(route, {password});

        layout->addCloseButton(texts.cancelButton(), QStringLiteral("import-backup-password-cancel"));
        QPushButton* open = layout->addButton(texts.openButton(), shell::AppButtonVariant::filled,
                                              QStringLiteral("import-backup-password-open"));
        QObject::connect(open, &QPushButton::clicked, layout, [layout, password] {
            // An empty field makes the press do nothing: the dialog stays open and the error shown
            // stays as it was. A text of spaces counts as typed and is passed on unchanged.
            if (!password->text().isEmpty())
                shell::closeDialogWith(layout, password->text());
        });
        return layout;
    };
    return showPasswordDialog(parent, std::move(build));
}

} // namespace dorvalink::backup

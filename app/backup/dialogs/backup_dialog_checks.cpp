/*
 * Turns what the user entered into the first problem found, or none, and turns a problem into the
 * text to show. The share check hands over to the password check when encryption is on.
 */
#include "backup/dialogs/backup_dialog_checks.h"

#include "backup/backup_container.h"
#include "common/text.h"
#include "localization/app_localizations.h"

namespace dorvalink::backup {

std::optional<BackupInputProblem> checkNewBackupPassword(const QString& password, const QString& confirmation)
{
    // Length comes before equality, so a password that is both too short and mistyped is reported
    // as too short.
    if (codePointLength(password) < kMinBackupPasswordCodePoints)
        return BackupInputProblem::passwordTooShort;
    if (password != confirmation)
        return BackupInputProblem::passwordsDiffer;
    return std::nullopt;
}

std::optional<BackupInputProblem> checkShareInput(bool anythingChosen, bool encrypt, const QString& password,
                                                  const QString& confirmation)
{
    if (!anythingChosen)
        return BackupInputProblem::nothingToShare;
    // Without encryption both password arguments are ignored, whatever they hold.
    if (encrypt)
        return checkNewBackupPassword(password, confirmation);
    return std::nullopt;
}

QString backupInputProblemText(BackupInputProblem problem)
{
    const shell::AppLocalizations texts = shell::appLocalizationsOf();
    switch (problem) {
    case BackupInputProblem::nothingToShare:
        return texts.selectSomethingToShareMessage();
    case BackupInputProblem::passwordTooShort:
        return texts.backupPasswordTooShortMessage();
    case BackupInputProblem::passwordsDiffer:
        return texts.backupPasswordsDoNotMatchMessage();
    }
    // Reached only by a value outside the three enumerators; it gives an empty text.
    return {};
}

} // namespace dorvalink::backup

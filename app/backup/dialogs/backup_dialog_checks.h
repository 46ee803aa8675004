#pragma once

// What the backup dialogs check when the user submits, apart from their widgets.

#include <QString>

#include <optional>

namespace dorvalink::backup {

enum class BackupInputProblem {
    nothingToShare,
    passwordTooShort,
    passwordsDiffer,
};

// A new backup password: at least 12 code points, then equal to its confirmation. Untrimmed.
std::optional<BackupInputProblem> checkNewBackupPassword(const QString& password, const QString& confirmation);

// A share: something chosen; with encryption, a new password as above.
std::optional<BackupInputProblem> checkShareInput(bool anythingChosen, bool encrypt, const QString& password,
                                                  const QString& confirmation);

// The problem's text in the UI language.
QString backupInputProblemText(BackupInputProblem problem);

} // namespace dorvalink::backup

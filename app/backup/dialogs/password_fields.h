#pragma once

// What the backup dialogs that ask for a password share: the labelled masked field, emptied when its dialog
// closes so that no typed password stays in a widget longer than the dialog, and the dialog's showing.

#include "shell/kit/app_dialog.h"
#include "shell/kit/masked_password_field.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QBoxLayout;

namespace dorvalink::backup {

// A column of the label and the field, added to `layout`.
shell::MaskedPasswordField* addPasswordField(QBoxLayout* layout, const QString& label, const QString& automationKey);

// Opens a password dialog built by `build` and gives the password it closed with, or none. A click outside
// does not close it.
QCoro::Task<std::optional<QString>> showPasswordDialog(QWidget* parent, shell::AppDialogBuilder build);

void clearFieldsWhenClosed(shell::AppDialogRoute& route, const QList<shell::MaskedPasswordField*>& fields);

} // namespace dorvalink::backup

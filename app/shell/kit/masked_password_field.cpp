/*
 * Configures a line edit for secret text through its echo mode, input-method hints and disabled
 * menu and drag.
 */
#include "shell/kit/masked_password_field.h"

namespace dorvalink::shell {

MaskedPasswordField::MaskedPasswordField(const QString& automationKey, QWidget* parent) : QLineEdit(parent)
{
    setObjectName(automationKey);
    setEchoMode(QLineEdit::Password);
    // The style property takes the character as a decimal code, so the bullet is written as 8226.
    setStyleSheet(QStringLiteral("QLineEdit{lineedit-password-character:%1}").arg(int(kMaskCharacter)));
    setInputMethodHints(inputMethodHints() | Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                        Qt::ImhNoAutoUppercase);
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
}

} // namespace dorvalink::shell

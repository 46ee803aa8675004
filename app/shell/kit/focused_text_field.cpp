/*
 * Tells whether typing currently goes to an editable field, by testing the focus widget and then
 * each of its parents.
 */
#include "shell/kit/focused_text_field.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace dorvalink::shell {

bool isEditableTextField(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(widget))
        return !rich->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return !spin->isReadOnly();
    // A null widget fails every cast above and ends here as well.
    return false;
}

bool isTextFieldFocused()
{
    // A read-only field does not end the climb, since an editable ancestor still counts.
    for (const QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (isEditableTextField(widget))
            return true;
    }
    return false;
}

} // namespace dorvalink::shell

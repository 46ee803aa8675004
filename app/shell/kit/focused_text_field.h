#pragma once

// Whether the keyboard focus lies in a field the user types into. List and grid keys (arrows) step aside
// for such a field.

class QWidget;

namespace dorvalink::shell {

// A line edit, text edit or spin box that is not read-only.
bool isEditableTextField(const QWidget* widget);

// The application's focus widget, or one of its ancestors, is an editable text field.
bool isTextFieldFocused();

} // namespace dorvalink::shell

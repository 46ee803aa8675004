#pragma once

// Mirrors a state's text and focus models in a widget and back. The widget reports every change of its
// text, caret and composition (through the field's composition tracker) to the text model, and every focus
// change to the focus model; the widget takes a text the state puts into the model, and the focus when the
// state asks for it. A binding lives as long as its widget. `onUserEdit` hears of the text changes the user
// made in the widget (not those the state put into the model).

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace dorvalink::workspace {

class FocusNodeModel;
class TextFieldModel;

void bindTextField(QPlainTextEdit* field, TextFieldModel& model, std::function<void()> onUserEdit = {});
void bindTextField(QLineEdit* field, TextFieldModel& model, std::function<void()> onUserEdit = {});
void bindFocusNode(QWidget* widget, FocusNodeModel& model);

} // namespace dorvalink::workspace

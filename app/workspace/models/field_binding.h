#pragma once

// Mirrors a state's text and focus models in a widget and back. The widget reports every change of its
// text, caret and composition (through the field's composition tracker) to the text model, and every focus
// change to the focus model; the widget takes a text the state puts into the model, and the focus when the
// state asks for it. A binding lives as long as its widget.

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace dorvalink::workspace {

class FocusNodeModel;
class TextFieldModel;

void bindTextField(QPlainTextEdit* field, TextFieldModel& model);
void bindTextField(QLineEdit* field, TextFieldModel& model);
void bindFocusNode(QWidget* widget, FocusNodeModel& model);

} // namespace dorvalink::workspace

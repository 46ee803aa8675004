#pragma once

// Ties a panel's widgets to the state's models: a text field mirrors its TextFieldModel both ways (text,
// caret or selection, and the input method's composing range), a focus target reports to its FocusNodeModel
// and acts on its requests. The bindings live as long as the widget.

#include <functional>

class QPlainTextEdit;
class QWidget;

namespace dorvalink::workspace {

class FocusNodeModel;
class TextFieldModel;

// `onUserEdit` hears of text changes the user made (not those that came from the model).
void bindTextField(QPlainTextEdit* field, TextFieldModel& model, std::function<void()> onUserEdit = {});
void bindFocusNode(QWidget* widget, FocusNodeModel& model);

} // namespace dorvalink::workspace

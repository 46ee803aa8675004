#pragma once

// Key rules shared by the app's multi-line text boxes.

#include "shell/kit/key_event_router.h"

class QKeyEvent;
class QPlainTextEdit;
class QWidget;

namespace dorvalink::shell {

// Replaces the selection (or inserts at the caret) with a line break; the caret ends after it.
void insertNewlineAtSelection(QPlainTextEdit* editor);

// True while an input method is composing text in the field (its composition tracker says so).
bool isComposing(const QWidget* field);

// The bulk-add box: Enter, with or without Shift, inserts a line break; with Ctrl, Meta or Alt it is left
// to the field; an Enter that belongs to the input method does nothing; a held Enter inserts one break only.
KeyEventResult handleBulkInputKey(QPlainTextEdit* editor, const QKeyEvent* event);

} // namespace dorvalink::shell

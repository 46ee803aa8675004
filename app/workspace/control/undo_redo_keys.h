#pragma once

// Which key presses undo or redo the workspace: Control with Z undoes; Control with Shift and Z, or
// Control with Y, redoes. The desktop's Super (Meta) key does not count. A text field keeps its own undo,
// except the emptied quick input right after its text was added to the task.

namespace dorvalink::workspace {

// A key event as the screen sees it, with what it knows about the focus at that moment.
struct UndoRedoKeyContext {
    int key = 0; // Qt::Key
    bool isKeyDown = true;
    bool isAutoRepeat = false;
    bool control = false;
    bool shift = false;
    // No dialog or other route lies above the screen.
    bool routeIsCurrent = true;
    // The keyboard focus is in an editable text field.
    bool focusInEditableText = false;
    // That field is the task's quick input.
    bool focusInQuickInput = false;
};

enum class UndoRedoKeyAction { ignore, undo, redo };

// `quickInputJustCommitted`: the quick input's text was just added to the task and the field is empty.
UndoRedoKeyAction decideUndoRedoKey(const UndoRedoKeyContext& event, bool quickInputJustCommitted);

} // namespace dorvalink::workspace

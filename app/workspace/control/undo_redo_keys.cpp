/*
 * Turns one key event, given as plain flags, into undo, redo or nothing; it keeps no state, and
 * the caller starts the step.
 */
#include "workspace/control/undo_redo_keys.h"

#include <Qt>

namespace dorvalink::workspace {

UndoRedoKeyAction decideUndoRedoKey(const UndoRedoKeyContext& event, bool quickInputJustCommitted)
{
    if (!event.isKeyDown || event.isAutoRepeat || !event.routeIsCurrent)
        return UndoRedoKeyAction::ignore;
    // Both flags are needed: in a quick input not just emptied, Control+Z stays with the field.
    if (event.focusInEditableText && !(event.focusInQuickInput && quickInputJustCommitted))
        return UndoRedoKeyAction::ignore;
    if (!event.control)
        return UndoRedoKeyAction::ignore;
    if (event.key == Qt::Key_Z)
        return event.shift ? UndoRedoKeyAction::redo : UndoRedoKeyAction::undo;
    if (event.key == Qt::Key_Y)
        return UndoRedoKeyAction::redo;
    return UndoRedoKeyAction::ignore;
}

} // namespace dorvalink::workspace

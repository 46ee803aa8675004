/*
 * Decides what Enter does in a multi-line box and inserts the line break. The handler's checks run
 * from general to specific, and a key it ignores is left to the field.
 */
#include "shell/kit/text_editing.h"

#include "shell/kit/composition_tracker.h"

#include <QKeyEvent>
#include <QPlainTextEdit>

namespace dorvalink::shell {

void insertNewlineAtSelection(QPlainTextEdit* editor)
{
    QTextCursor cursor = editor->textCursor();
    cursor.insertText(QStringLiteral("\n"));
    // textCursor() gives a copy, so the moved caret has to be handed back to the editor.
    editor->setTextCursor(cursor);
}

bool isComposing(const QWidget* field)
{
    const CompositionTracker* tracker = CompositionTracker::find(field);
    return tracker && tracker->isComposing();
}

KeyEventResult handleBulkInputKey(QPlainTextEdit* editor, const QKeyEvent* event)
{
    if (!isEnterKey(event))
        return KeyEventResult::ignored;
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
        return KeyEventResult::ignored;
    if (event->type() != QEvent::KeyPress)
        return KeyEventResult::ignored;
    if (CompositionTracker::of(editor)->takeEnterForInputMethod(event))
        return KeyEventResult::handled;
    // A repeated press is still reported as handled; otherwise the field would insert its own
    // break.
    if (!event->isAutoRepeat())
        insertNewlineAtSelection(editor);
    return KeyEventResult::handled;
}

} // namespace dorvalink::shell

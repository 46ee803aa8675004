#include "shell/kit/text_editing.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

namespace dorvalink::shell {

void insertNewlineAtSelection(QPlainTextEdit* editor)
{
    QTextCursor cursor = editor->textCursor();
    cursor.insertText(QStringLiteral("\n"));
    editor->setTextCursor(cursor);
}

bool isComposing(const QPlainTextEdit* editor)
{
    const QTextLayout* layout = editor->textCursor().block().layout();
    return layout && !layout->preeditAreaText().isEmpty();
}

KeyEventResult handleBulkInputKey(QPlainTextEdit* editor, const QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return KeyEventResult::ignored;
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
        return KeyEventResult::ignored;
    if (isComposing(editor))
        return KeyEventResult::ignored;
    if (event->type() != QEvent::KeyPress)
        return KeyEventResult::ignored;
    if (!event->isAutoRepeat())
        insertNewlineAtSelection(editor);
    return KeyEventResult::handled;
}

} // namespace dorvalink::shell

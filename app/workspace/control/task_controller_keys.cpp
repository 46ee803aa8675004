// The task panel's keys: the quick input (suggestions, Enter adds, Shift+Enter breaks the line), the rows
// (arrows move the shown text, Enter opens the editor) and the row editor (Enter commits, Escape cancels).

#include "workspace/control/task_controller.h"

#include "data/library_operations.h"
#include "workspace/document/workspace_document.h"

#include <QKeyEvent>

#include <algorithm>

namespace dorvalink::workspace {

namespace {

// Qt::Key_Enter is the numeric keypad's key, Qt::Key_Return the main one; both have to count as
// Enter.
bool isEnter(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

// Qt sends a held key as further KeyPress events with isAutoRepeat() set, so this lets repeats
// through; callers that want a single press test isAutoRepeat() themselves.
bool isKeyDownOrRepeat(const QKeyEvent& event)
{
    return event.type() == QEvent::KeyPress;
}

QString quickCandidateKey(const QString& contactId)
{
    return QStringLiteral("quick-candidate-") + contactId;
}

} // namespace

// Both ends of the range passed with the text are its length in UTF-16 units, {5, 5} for five of
// them. The candidate index goes back to 0 because the suggestions are now those of the new text.
void TaskController::applyQuickSuggestion(const data::WatermarkContact& contact)
{
    const int end = int(contact.watermarkText.size());
    m_quickInput.setValue(contact.watermarkText, {end, end}, {});
    m_quickInputCommitted = false;
    m_quickCandidateIndex = 0;
    Q_EMIT suggestionChanged();
    m_quickInputFocus.requestFocus();
}

void TaskController::onQuickInputEdited()
{
    // With nothing to reset, the signal is left out, so plain typing does not announce a change
    // each time.
    if (!m_quickInputCommitted && m_quickCandidateIndex == 0)
        return;
    m_quickInputCommitted = false;
    m_quickCandidateIndex = 0;
    Q_EMIT suggestionChanged();
}

// True means the key is used up here. The tests run from the narrowest case to the widest, so the
// later branches can assume that no modifier is held.
bool TaskController::handleQuickInputKey(const QKeyEvent& event)
{
    if (!isKeyDownOrRepeat(event))
        return false;
    // A held Enter is used up without effect, so one long press adds the text, or breaks the line,
    // once.
    if (isEnter(event) && event.isAutoRepeat())
        return true;
    // Enter on the numeric keypad carries KeypadModifier; without removing it, Shift with that key
    // would not equal ShiftModifier and no line would be broken.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (isEnter(event) && modifiers == Qt::ShiftModifier) {
        if (!event.isAutoRepeat())
            m_quickInput.insertNewlineAtSelection();
        m_quickCandidateIndex = 0;
        Q_EMIT suggestionChanged();
        return true;
    }
    if (modifiers & (Qt::ShiftModifier | Qt::MetaModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    // While an input method composes, the arrows are left to it, for instance to choose among its
    // own candidates.
    const bool arrow = event.key() == Qt::Key_Up || event.key() == Qt::Key_Down;
    if (arrow && m_quickInput.isComposing())
        return false;
    const QList<data::WatermarkContact> suggestions = quickWatermarkSuggestions();
    const int count = int(suggestions.size());
    if (arrow && count > 0) {
        // Up adds count - 1 instead of subtracting 1, so the remainder cannot go negative: with 3
        // suggestions, Up from 0 gives (0 + 2) % 3 = 2, and Down from 2 gives 0.
        const int step = event.key() == Qt::Key_Down ? 1 : count - 1;
        m_quickCandidateIndex = (m_quickCandidateIndex + step) % count;
        Q_EMIT suggestionChanged();
        m_taskListScroll.reveal(quickCandidateKey(suggestions.at(m_quickCandidateIndex).id));
        return true;
    }
    // The clamp keeps the index inside the current list: index 4 with 3 suggestions takes entry 2.
    // With no suggestions Tab is not used up.
    if (event.key() == Qt::Key_Tab && count > 0) {
        applyQuickSuggestion(suggestions.at(std::clamp(m_quickCandidateIndex, 0, count - 1)));
        return true;
    }
    if (isEnter(event)) {
        addQuickWatermarkText();
        return true;
    }
    return false;
}

// Both branches also need that no row is being edited, as the open editor has its own handler,
// handleTaskEditKey.
bool TaskController::handleTaskListKey(const QKeyEvent& event)
{
    if (!m_taskListFocus.hasFocus() || m_inputs.isTextFieldFocused())
        return false;
    const QList<data::WatermarkContact> task = taskWatermarks();
    const bool arrow = event.key() == Qt::Key_Up || event.key() == Qt::Key_Down;
    if (arrow && isKeyDownOrRepeat(event) && !m_editingContactId && !task.isEmpty()) {
        const auto shown = std::find_if(task.cbegin(), task.cend(),
                                        [this](const data::WatermarkContact& c) { return c.id == m_shownContactId; });
        // A shown contact outside the task counts as -1: Down leads to row 0, and Up gives -2,
        // which the clamp raises to 0. Unlike the suggestions, the rows do not wrap: with 3 rows,
        // Down from row 2 stays there.
        const qsizetype current = shown == task.cend() ? -1 : shown - task.cbegin();
        const qsizetype next = std::clamp<qsizetype>(current + (event.key() == Qt::Key_Up ? -1 : 1), 0, task.size() - 1);
        showContactInEditor(task.at(next));
        m_taskListScroll.reveal(QStringLiteral("task-watermark-") + task.at(next).id);
        return true;
    }
    if (isEnter(event) && event.type() == QEvent::KeyPress && !event.isAutoRepeat() && !m_editingContactId) {
        const data::WatermarkContact* shown = data::findContactById(library(), m_shownContactId);
        if (!shown || !taskIds().contains(shown->id))
            return false;
        startTaskInlineEdit(*shown);
        return true;
    }
    return false;
}

// Both flags are cleared first, so that a focus loss or waiting commit left from the previous row
// cannot store this one before its editor has had the focus.
void TaskController::startTaskInlineEdit(const data::WatermarkContact& contact)
{
    m_rowEditorHadFocus = false;
    m_rowEditCommitPending = false;
    m_editingContactId = contact.id;
    m_rowEditor.setValue(contact.watermarkText, {}, {});
    Q_EMIT taskViewChanged();
    m_rowEditorFocus.requestFocus();
}

// Resetting the id is what drops the edit: a focus loss or queued commit that arrives afterwards
// finds no open row and returns. The typed text stays in the editor until the next start
// overwrites it.
void TaskController::cancelTaskInlineEdit()
{
    m_editingContactId.reset();
    Q_EMIT taskViewChanged();
}

bool TaskController::handleTaskEditKey(const QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat())
        return false;
    if (event.key() == Qt::Key_Escape) {
        cancelTaskInlineEdit();
        return true;
    }
    // Shift+Enter is not used up, so it can reach the editor. Plain Enter is used up even when the
    // commit refuses the text.
    if (isEnter(event) && !(event.modifiers() & Qt::ShiftModifier)) {
        commitEditorText(true);
        return true;
    }
    return false;
}

} // namespace dorvalink::workspace

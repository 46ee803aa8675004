// The task panel's keys: the quick input (suggestions, Enter adds, Shift+Enter breaks the line), the rows
// (arrows move the shown text, Enter opens the editor) and the row editor (Enter commits, Escape cancels).

#include "workspace/workspace_screen_state.h"

#include "data/library_operations.h"

#include <QKeyEvent>

#include <algorithm>

namespace dorvalink::workspace {

namespace {

// Turns key events into actions for three places: the quick input, the task list and the inline
// row editor. Each handler returns true when it used the key and false to leave it to others. The
// quick input keeps a highlighted suggestion index that the arrows move, Tab applies and editing
// resets to 0. Enter in the list opens the editor through editingTaskContactId, and while that is
// set the list ignores both arrows and Enter; the editor's own Enter goes to commitEditorText.
bool isEnter(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

// Qt reports auto-repeat as KeyPress too, so repeats pass; a caller that must act once checks
// isAutoRepeat itself.
bool isKeyDownOrRepeat(const QKeyEvent& event)
{
    return event.type() == QEvent::KeyPress;
}

QString quickCandidateKey(const QString& contactId)
{
    return QStringLiteral("quick-candidate-") + contactId;
}

} // namespace

void WorkspaceScreenState::applyQuickSuggestion(const data::WatermarkContact& contact)
{
    rebuild(WorkspaceConcern::task, [&] {
        const int end = int(contact.watermarkText.size());
        quickInputController.setValue(contact.watermarkText, {end, end}, {});
        quickInputCommitted = false;
        quickCandidateIndex = 0;
    });
    quickInputFocus.requestFocus();
}

void WorkspaceScreenState::onQuickInputEdited()
{
    // With both values already reset there is nothing to redraw, so ordinary typing skips the
    // rebuild.
    if (!quickInputCommitted && quickCandidateIndex == 0)
        return;
    rebuild(WorkspaceConcern::task, [&] {
        quickInputCommitted = false;
        quickCandidateIndex = 0;
    });
}

bool WorkspaceScreenState::handleQuickInputKey(const QKeyEvent& event)
{
    if (!isKeyDownOrRepeat(event))
        return false;
    // Repeats of a held Enter are swallowed, so one long press adds the text once.
    if (isEnter(event) && event.isAutoRepeat())
        return true;
    // The keypad's Enter carries KeypadModifier; left in, it would make the exact comparison with
    // Shift fail.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (isEnter(event) && modifiers == Qt::ShiftModifier) {
        if (!event.isAutoRepeat())
            quickInputController.insertNewlineAtSelection();
        rebuild(WorkspaceConcern::task, [&] { quickCandidateIndex = 0; });
        return true;
    }
    if (modifiers & (Qt::ShiftModifier | Qt::MetaModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    const bool arrow = event.key() == Qt::Key_Up || event.key() == Qt::Key_Down;
    // During composition the arrows are left to the input method.
    if (arrow && quickInputController.isComposing())
        return false;
    const QList<data::WatermarkContact> suggestions = quickWatermarkSuggestions();
    const int count = int(suggestions.size());
    if (arrow && count > 0) {
        // Up adds count - 1 instead of subtracting, which keeps the modulo from going negative:
        // with 4 suggestions, Up from 0 gives (0 + 3) % 4 = 3 and Down from 3 gives 0.
        const int step = event.key() == Qt::Key_Down ? 1 : count - 1;
        rebuild(WorkspaceConcern::task, [&] { quickCandidateIndex = (quickCandidateIndex + step) % count; });
        taskListScroll.reveal(quickCandidateKey(suggestions.at(quickCandidateIndex).id));
        return true;
    }
    if (event.key() == Qt::Key_Tab && count > 0) {
        // The list may have become shorter than the index: 7 with 3 suggestions is clamped to 2.
        applyQuickSuggestion(suggestions.at(std::clamp(quickCandidateIndex, 0, count - 1)));
        return true;
    }
    if (isEnter(event)) {
        addQuickWatermarkText();
        return true;
    }
    return false;
}

bool WorkspaceScreenState::handleTaskListKey(const QKeyEvent& event)
{
    if (!taskListFocus.hasFocus() || isTextFieldFocused())
        return false;
    const QList<data::WatermarkContact> task = taskWatermarks();
    const bool arrow = event.key() == Qt::Key_Up || event.key() == Qt::Key_Down;
    if (arrow && isKeyDownOrRepeat(event) && !editingTaskContactId && !task.isEmpty()) {
        const auto shown = std::find_if(task.cbegin(), task.cend(),
                                        [this](const data::WatermarkContact& c) { return c.id == shownContactId; });
        // When the shown text is not in the task, -1 makes either arrow land on row 0: Down gives
        // 0, and Up gives -2, clamped to 0. Unlike the suggestions, the rows do not wrap at the
        // ends.
        const qsizetype current = shown == task.cend() ? -1 : shown - task.cbegin();
        const qsizetype next = std::clamp<qsizetype>(current + (event.key() == Qt::Key_Up ? -1 : 1), 0, task.size() - 1);
        showContactInEditor(task.at(next));
        taskListScroll.reveal(QStringLiteral("task-watermark-") + task.at(next).id);
        return true;
    }
    if (isEnter(event) && event.type() == QEvent::KeyPress && !event.isAutoRepeat() && !editingTaskContactId) {
        const data::WatermarkContact* shown = data::findContactById(library, shownContactId);
        // The shown contact can be in the library without being in the task, and then there is no
        // row to edit.
        if (!shown || !taskContactIds.contains(shown->id))
            return false;
        startTaskInlineEdit(*shown);
        return true;
    }
    return false;
}

void WorkspaceScreenState::startTaskInlineEdit(const data::WatermarkContact& contact)
{
    taskEditHadFocus = false;
    taskEditCommitPending = false;
    rebuild(WorkspaceConcern::task, [&] {
        editingTaskContactId = contact.id;
        setFieldText(taskEditController, contact.watermarkText);
    });
    taskEditFocus.requestFocus();
}

void WorkspaceScreenState::cancelTaskInlineEdit()
{
    rebuild(WorkspaceConcern::task, [&] { editingTaskContactId.reset(); });
}

bool WorkspaceScreenState::handleTaskEditKey(const QKeyEvent& event)
{
    // Ignoring repeats keeps the Enter press that opened the editor from also committing it while
    // still held.
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat())
        return false;
    if (event.key() == Qt::Key_Escape) {
        cancelTaskInlineEdit();
        return true;
    }
    if (isEnter(event) && !(event.modifiers() & Qt::ShiftModifier)) {
        commitEditorText(true);
        return true;
    }
    return false;
}

} // namespace dorvalink::workspace

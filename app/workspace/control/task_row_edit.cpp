// The task row's inline edit: its commit stores the new text in the library entry itself, on Enter or when
// the editor loses the focus (once an input method's composition has ended).

#include "workspace/control/task_controller.h"

#include "data/library_operations.h"
#include "data/watermark_contact.h"
#include "workspace/document/watermark_text_check.h"
#include "workspace/document/workspace_document.h"

#include <QTimer>

#include <algorithm>

namespace dorvalink::workspace {

// A refusal (running composition, text not accepted, workspace not writable) returns with
// m_editingContactId still set, so the row stays open with its text. commitOpenRowEdit reads the
// outcome from that id.
void TaskController::commitEditorText(bool releaseFocus)
{
    if (!m_editingContactId || m_rowEditor.isComposing())
        return;
    const TypedWatermarkText typed = checkTypedWatermarkText(m_rowEditor.text());
    if (typed.verdict != TypedTextVerdict::accepted) {
        m_inputs.showMessage(typed.verdict == TypedTextVerdict::empty ? watermarkTextRangeMessage()
                                                                      : watermarkTextTooLongMessage());
        return;
    }
    // The contact may have left the library while its editor was open; the edit then closes and
    // nothing is stored.
    const data::WatermarkContact* found = data::findContactById(library(), *m_editingContactId);
    if (found == nullptr) {
        m_editingContactId.reset();
        Q_EMIT taskViewChanged();
        return;
    }
    if (!m_inputs.ensureWritable())
        return;
    // The edited contact is a value of its own, since `found` points into the library that the
    // next call changes.
    const data::WatermarkContact edited = data::withWatermarkText(*found, typed.text);
    m_inputs.document->editLibrary([&](data::ContactLibrary& library) {
        const auto entry = std::find_if(library.contacts.begin(), library.contacts.end(),
                                        [&](const data::WatermarkContact& contact) { return contact.id == edited.id; });
        *entry = edited;
    });
    // The edit is closed before the signals and before unfocus(), so the focus loss that follows
    // finds no open row and queues no second commit.
    m_editingContactId.reset();
    Q_EMIT libraryEdited();
    showContactInEditor(edited);
    m_highlightedContactId.reset();
    Q_EMIT taskViewChanged();
    m_rowEditCommitPending = false;
    if (releaseFocus)
        m_rowEditorFocus.unfocus();
    // Recording and saving come last, when the library already holds the new text.
    m_inputs.recordAndSaveLibrary();
}

bool TaskController::commitOpenRowEdit()
{
    if (m_editingContactId)
        commitEditorText(false);
    return !m_editingContactId;
}

// A loss counts only after a gain, so a report of no focus while the new editor still waits for it
// does not commit the row.
void TaskController::onRowEditorFocusChanged(bool hasFocus)
{
    if (!m_inputs.isMounted())
        return;
    if (hasFocus) {
        m_rowEditorHadFocus = true;
        return;
    }
    if (!m_rowEditorHadFocus || !m_editingContactId)
        return;
    m_rowEditorHadFocus = false;
    // This flag outlives a commit held up by a composition; onRowEditorTextChanged sees it and
    // queues another try.
    m_rowEditCommitPending = true;
    queueRowEditCommit();
}

void TaskController::onRowEditorTextChanged()
{
    // A commit that waited for an input method's composition goes on once the text changes again.
    if (m_rowEditCommitPending && m_inputs.isMounted())
        queueRowEditCommit();
}

// A zero timer runs once control is back in the event loop, when the focus has settled. With
// `this` as context, the call is dropped if the controller is destroyed first.
void TaskController::queueRowEditCommit()
{
    QTimer::singleShot(0, this, [this] { runQueuedRowEditCommit(); });
}

// Everything is tested again because the row may have been closed, or the focus may have come
// back, since the commit was queued.
void TaskController::runQueuedRowEditCommit()
{
    if (!m_inputs.isMounted() || !m_rowEditCommitPending || m_rowEditorFocus.hasFocus() || !m_editingContactId)
        return;
    if (m_rowEditor.isComposing())
        return;
    // Cleared before the commit, so text that is refused does not bring up the message again at
    // each further change; the next try needs Enter or another focus loss.
    m_rowEditCommitPending = false;
    commitEditorText(false);
}

} // namespace dorvalink::workspace

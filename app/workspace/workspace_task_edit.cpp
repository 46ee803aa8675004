// The task row's inline edit: its commit stores the new text in the library entry itself.

#include "workspace/workspace_screen_state.h"

#include "data/watermark_contact.h"

#include "workspace/task/task_text_operations.h"

#include <algorithm>

namespace dorvalink::workspace {

// Commits a row's inline edit: checks the typed text, finds the edited entry by its id, replaces
// it in the library, closes the editor and saves last. A refused text or a failed writability
// check returns early and leaves the row in edit. Nothing happens while no row is edited or an
// input method is still composing.
void WorkspaceScreenState::commitEditorText(bool releaseFocus)
{
    if (!editingTaskContactId || taskEditController.isComposing())
        return;
    const TypedWatermarkText typed = checkTypedWatermarkText(taskEditController.text());
    if (typed.verdict != TypedTextVerdict::accepted) {
        startDetached(showMessageDialog(typed.verdict == TypedTextVerdict::empty
                                            ? watermarkTextRangeMessage()
                                            : watermarkTextTooLongMessage()));
        return;
    }
    const auto found = std::find_if(library.contacts.begin(), library.contacts.end(),
                                    [&](const data::WatermarkContact& entry) { return entry.id == *editingTaskContactId; });
    // The entry may have left the library during the edit; the editor is then closed and nothing
    // is saved.
    if (found == library.contacts.end()) {
        rebuild(WorkspaceConcern::task, [&] { editingTaskContactId.reset(); });
        return;
    }
    if (!ensureWritable())
        return;
    // A separate value, so the later showContactInEditor call does not depend on the iterator.
    const data::WatermarkContact edited = data::withWatermarkText(*found, typed.text);
    rebuild(WorkspaceConcern::library | WorkspaceConcern::task, [&] {
        *found = edited;
        editingTaskContactId.reset();
    });
    showContactInEditor(edited);
    rebuild(WorkspaceConcern::task, [&] { highlightedTaskContactId.reset(); });
    taskEditCommitPending = false;
    if (releaseFocus)
        taskEditFocus.unfocus();
    recordAndSaveLibrary();
}

} // namespace dorvalink::workspace

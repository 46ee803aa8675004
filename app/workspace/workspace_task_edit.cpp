// The task row's inline edit: its commit stores the new text in the library entry itself.

#include "workspace/workspace_screen_state.h"

#include "data/library_operations.h"

#include "workspace/task/task_text_operations.h"

namespace dorvalink::workspace {

void WorkspaceScreenState::commitEditorText(bool releaseFocus)
{
    if (!editingTaskContactId || taskEditController.isComposing())
        return;
    const TypedWatermarkText typed = checkTypedWatermarkText(taskEditController.text());
    if (typed.verdict != TypedTextVerdict::accepted) {
        startDetached(showMessageDialog(typed.verdict == TypedTextVerdict::empty
                                            ? QStringLiteral("문구는 1~10,000자로 입력해주세요.")
                                            : watermarkTextTooLongMessage()));
        return;
    }
    const data::WatermarkContact* contact = data::findContactById(library, *editingTaskContactId);
    if (!contact) {
        rebuild(WorkspaceConcern::task, [&] { editingTaskContactId.reset(); });
        return;
    }
    if (!ensureWritable())
        return;
    const data::WatermarkContact edited = withWatermarkText(*contact, typed.text);
    rebuild(WorkspaceConcern::library | WorkspaceConcern::task, [&] {
        replaceContact(library, edited);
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

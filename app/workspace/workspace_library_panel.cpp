// The library panel on the screen: the callbacks that tie the overlay's panel to the screen's operations.

#include "workspace/workspace_screen_state.h"

#include "data/library_operations.h"
#include "workspace/control/task_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/library/watermark_library_panel_state.h"

namespace dorvalink::workspace {

// Ties the library panel to the document and the task controller through callbacks, so the panel
// needs to know neither of them. Library edits and the report that follows them go to the document
// and to commitLibraryEdit, while contact, text and task actions go to the task controller. The
// functions capture the screen itself without a guard, so they may be called only while it exists.
WatermarkLibraryPanelInputs WorkspaceScreenState::libraryPanelInputs()
{
    WatermarkLibraryPanelInputs inputs;
    // This points into the document and is no copy, so it is valid only as long as m_document
    // lives.
    inputs.library = &m_document->library();
    inputs.editLibrary = [this](const LibraryEdit& edit) { m_document->editLibrary(edit); };
    inputs.onLibraryChanged = [this] { commitLibraryEdit(); };
    inputs.onShowContact = [this](const data::WatermarkContact& contact, bool keepTaskSelection) {
        m_task->showContactInEditor(contact, keepTaskSelection);
    };
    inputs.onUpdateText = [this](const data::WatermarkContact& contact, const QString& text) {
        return m_task->updateContactText(contact, text);
    };
    inputs.onAddToTask = [this](const data::LibraryDragPayload& payload) { m_task->addLibraryItemsToTask(payload); };
    inputs.onOpenBulkAdd = [this] { startDetached(m_task->openBulkAddDialog()); };
    inputs.onAddText = [this](const std::optional<QString>& groupId, const QString& text) {
        return m_task->addTextFromLibraryColumn(groupId, text);
    };
    inputs.onTargetGroupChanged = [this](const std::optional<QString>& groupId) {
        m_task->followLibraryTargetGroup(groupId);
    };
    inputs.ensureWritable = [this] { return ensureWritable(); };
    // The callback cannot wait for a dialog, so the message runs detached; the error's text is
    // made before that task starts.
    inputs.onFailure = [this](std::exception_ptr error) { startDetached(showMessageDialog(describeError(error))); };
    return inputs;
}

} // namespace dorvalink::workspace

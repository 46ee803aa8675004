// The library panel on the screen: its state while the overlay shows it, the callbacks that tie it to the
// screen's operations, its pending inline edits, and the shown contact after library changes.

#include "workspace/workspace_screen_state.h"

#include "data/library_operations.h"
#include "workspace/control/task_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/library/watermark_library_panel_state.h"

namespace dorvalink::workspace {

WatermarkLibraryPanelState* WorkspaceScreenState::libraryPanel() const
{
    if (!m_libraryPanel || !isLibraryOpen || !(m_libraryPanelMountKey == libraryPanelKey))
        return nullptr;
    return m_libraryPanel.data();
}

WatermarkLibraryPanelState& WorkspaceScreenState::mountLibraryPanel(WatermarkLibraryPanelServices services)
{
    delete m_libraryPanel.data();
    // A child of the screen state: it outlives the state's own fields only while the state's destruction
    // runs, and the views hear of that first (QObject::destroyed) and let go of it.
    m_libraryPanel = new WatermarkLibraryPanelState(libraryPanelInputs(), std::move(services), this);
    m_libraryPanelMountKey = libraryPanelKey;
    return *m_libraryPanel;
}

std::unique_ptr<WatermarkLibraryPanelState> WorkspaceScreenState::unmountLibraryPanel()
{
    std::unique_ptr<WatermarkLibraryPanelState> panel(m_libraryPanel.data());
    m_libraryPanel.clear();
    if (panel)
        panel->setParent(nullptr);
    return panel;
}

WatermarkLibraryPanelInputs WorkspaceScreenState::libraryPanelInputs()
{
    WatermarkLibraryPanelInputs inputs;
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
    inputs.onFailure = [this](std::exception_ptr error) { startDetached(showMessageDialog(describeError(error))); };
    return inputs;
}

bool WorkspaceScreenState::flushLibraryPanelEdits()
{
    WatermarkLibraryPanelState* panel = libraryPanel();
    return panel == nullptr || panel->flushLibraryPanelEdits();
}

void WorkspaceScreenState::refreshContactEditor()
{
    m_task->refreshContactEditor();
}

} // namespace dorvalink::workspace

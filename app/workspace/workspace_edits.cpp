// The edit hook, the history, the library and active-recipe saves, and the settings as one value.

#include "workspace/workspace_screen_state.h"

#include "data/library_operations.h"
#include "workspace/control/preview_scheduler.h"
#include "workspace/task/task_text_operations.h"

namespace dorvalink::workspace {

WorkspaceHistoryInputs WorkspaceScreenState::historyInputs()
{
    WorkspaceHistoryInputs inputs;
    inputs.captureSnapshot = [this] { return captureWorkspaceSnapshot(); };
    inputs.applySnapshot = [this](const data::WorkspaceSnapshot& snapshot, const data::DecodedWorkspaceSnapshot& decoded) {
        applyWorkspaceSnapshot(snapshot, decoded);
    };
    inputs.library = [this]() -> const data::ContactLibrary& { return library; };
    inputs.taskContactIds = [this]() -> const QStringList& { return taskContactIds; };
    inputs.activeRecipeId = [this] { return activeRecipeId; };
    inputs.lastUsedSettings = [this] { return lastUsedSettings; };
    inputs.store = [this] { return preferences; };
    inputs.isLibraryRestored = [this] { return isLibraryRestored; };
    inputs.areRecipesRestored = [this] { return areRecipesRestored; };
    inputs.isExporting = [this] { return m_exportController->isRunning(); };
    inputs.isQuitting = [this] { return m_closeFlow->isQuitting(); };
    inputs.isRecipeStoreReadable = [this] { return isRecipeStoreReadable; };
    inputs.quickInputJustCommitted = [this] { return quickInputCommitted && quickInputController.text().isEmpty(); };
    inputs.commitPendingEdits = [this] { return commitPendingEdits(); };
    inputs.stepApplied = [this] {
        refreshContactEditor();
        onWorkspaceChanged();
        startDetached(refreshStorageEstimate());
    };
    inputs.showMessage = [this](QString text) { return showMessageDialog(std::move(text)); };
    inputs.describeError = [this](std::exception_ptr error) { return describeError(error); };
    inputs.runDetached = [this](QCoro::Task<void> task) { startDetached(std::move(task)); };
    inputs.isAlive = [this] { return m_mounted; };
    return inputs;
}

void WorkspaceScreenState::onWorkspaceChanged()
{
    recordHistorySnapshot();
    m_previewScheduler->workspaceChanged(!sourcePdfPaths.isEmpty());
    rebuild(allWorkspaceConcerns());
}

void WorkspaceScreenState::applySettingsToScreen(const data::WatermarkSettings& settings)
{
    m_document.setRecipe(settings);
}

data::WorkspaceSnapshot WorkspaceScreenState::captureWorkspaceSnapshot() const
{
    return data::makeWorkspaceSnapshot({sourcePdfPaths, library, taskContactIds, m_document.recipe(), savedRecipes,
                                        activeRecipeId, sourcePdfPasswords, m_document.openPassword()});
}

void WorkspaceScreenState::recordHistorySnapshot()
{
    m_history->recordSnapshot();
}

void WorkspaceScreenState::onSliderDragStart()
{
    m_history->beginSliderDrag();
}

void WorkspaceScreenState::onSliderDragEnd()
{
    m_history->endSliderDrag();
}

void WorkspaceScreenState::applyWorkspaceSnapshot(const data::WorkspaceSnapshot& snapshot,
                                                  const data::DecodedWorkspaceSnapshot& decoded)
{
    library = decoded.library;
    isTaskMultiSelect = false;
    selectedTaskIds.clear();
    if (libraryTargetGroupId && !library.groups.contains(*libraryTargetGroupId))
        libraryTargetGroupId.reset();
    taskContactIds = decoded.taskContactIds;
    sourcePdfPaths = decoded.sourcePdfPaths;
    sourcePdfPasswords = snapshot.sourcePdfPasswords;
    savedRecipes = decoded.presets;
    activeRecipeId = decoded.activeRecipeId;
    applySettingsToScreen(decoded.settings);
    m_document.setOpenPassword(snapshot.openPasswordText);
    editingTaskContactId.reset();
    taskEditCommitPending = false;
    libraryPanelKey = ViewKey();
    if (!selectedPdfPath || !sourcePdfPaths.contains(*selectedPdfPath))
        selectedPdfPath = sourcePdfPaths.isEmpty() ? std::nullopt : std::optional(sourcePdfPaths.first());
    expandedPdfPath.reset();
    m_previewScheduler->forgetResults(false);
}

void WorkspaceScreenState::recordAndSaveLibrary()
{
    m_history->recordAndSaveLibrary();
}

void WorkspaceScreenState::recordAndSaveActivePreset()
{
    m_history->recordAndSaveActivePreset();
}

void WorkspaceScreenState::commitLibraryEdit()
{
    if (!m_mounted)
        return;
    rebuild(WorkspaceConcern::library | WorkspaceConcern::task, [this] {
        taskContactIds.removeIf(
            [this](const QString& id) { return data::findContactById(library, id) == nullptr; });
        if (libraryTargetGroupId && !library.groups.contains(*libraryTargetGroupId))
            libraryTargetGroupId.reset();
    });
    refreshContactEditor();
    recordAndSaveLibrary();
}

bool WorkspaceScreenState::commitPendingEdits()
{
    if (editingTaskContactId) {
        commitEditorText(false);
        if (editingTaskContactId)
            return false;
    }
    return flushLibraryPanelEdits();
}

QList<data::WatermarkContact> WorkspaceScreenState::taskWatermarks() const
{
    return taskWatermarksOf(library, taskContactIds);
}

} // namespace dorvalink::workspace

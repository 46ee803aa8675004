// The edit hook, the history, the library and active-recipe saves, and the settings as one value.

#include "workspace/workspace_screen_state.h"

#include "data/library_operations.h"
#include "workspace/control/close_flow_controller.h"
#include "workspace/control/export_controller.h"
#include "workspace/control/library_overlay_controller.h"
#include "workspace/control/preview_scheduler.h"
#include "workspace/control/preview_view_controller.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/control/source_pdf_controller.h"
#include "workspace/control/task_controller.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/control/workspace_restore_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/task/task_text_operations.h"

namespace dorvalink::workspace {

// The functions read the screen when they are called, not when this method runs, so the history
// sees current values. They capture `this`, so they must not be called after the screen is
// destroyed.
WorkspaceHistoryInputs WorkspaceScreenState::historyInputs()
{
    WorkspaceHistoryInputs inputs;
    inputs.captureSnapshot = [this] { return captureWorkspaceSnapshot(); };
    inputs.applySnapshot = [this](const data::WorkspaceSnapshot& snapshot, const data::DecodedWorkspaceSnapshot& decoded) {
        applyWorkspaceSnapshot(snapshot, decoded);
    };
    // The written return type keeps this a reference; without it the lambda would return a copy of
    // the library on each call. The same holds for the contact ids below.
    inputs.library = [this]() -> const data::ContactLibrary& { return m_document->library(); };
    inputs.taskContactIds = [this]() -> const QStringList& { return m_document->taskContactIds(); };
    inputs.activeRecipeId = [this] { return m_document->recipeBook().activeRecipeId(); };
    inputs.lastUsedSettings = [this] { return m_document->recipeBook().lastUsedSettings(); };
    inputs.store = [this] { return m_restore->store(); };
    inputs.isLibraryRestored = [this] { return m_restore->isLibraryRestored(); };
    inputs.areRecipesRestored = [this] { return m_recipeController->areRecipesRestored(); };
    inputs.isExporting = [this] { return m_exportController->isRunning(); };
    inputs.isQuitting = [this] { return m_closeFlow->isQuitting(); };
    inputs.isRecipeStoreReadable = [this] { return m_recipeController->isStoreReadable(); };
    inputs.isSavingRecipes = [this] { return m_recipeController->isSaving(); };
    // Both conditions are needed: text typed after a commit makes this false again.
    inputs.quickInputJustCommitted = [this] {
        return m_task->isQuickInputCommitted() && m_task->quickInput().text().isEmpty();
    };
    inputs.commitPendingEdits = [this] { return commitPendingEdits(); };
    // applyWorkspaceSnapshot changes the state without refreshing the editor or announcing the
    // change, so that is done here. The storage estimate runs detached, and the step does not wait
    // for it.
    inputs.stepApplied = [this] {
        m_task->refreshContactEditor();
        onWorkspaceChanged();
        startDetached(refreshStorageEstimate());
    };
    inputs.showMessage = [this](QString text) { return showMessageDialog(std::move(text)); };
    inputs.describeError = [this](std::exception_ptr error) { return describeError(error); };
    inputs.runDetached = [this](QCoro::Task<void> task) { startDetached(std::move(task)); };
    inputs.isAlive = [this] { return m_mounted; };
    return inputs;
}

// The common end of an edit. The history snapshot is taken first, then the preview scheduler is
// told whether there are any sources, and last the panels resync for all concerns.
void WorkspaceScreenState::onWorkspaceChanged()
{
    recordHistorySnapshot();
    m_previewScheduler->workspaceChanged(!m_document->sources().isEmpty());
    rebuild(allWorkspaceConcerns());
}

// Only the document changes here. Telling the panels is left to the caller: an undo or redo step
// does it through stepApplied.
void WorkspaceScreenState::applySettingsToScreen(const data::WatermarkSettings& settings)
{
    m_document->setRecipe(settings);
}

// The source passwords and the open password are part of the snapshot, so an undo step can bring
// them back together with the files and settings.
data::WorkspaceSnapshot WorkspaceScreenState::captureWorkspaceSnapshot() const
{
    const SourcePdfs& sources = m_document->sources();
    return data::makeWorkspaceSnapshot({sources.paths(), m_document->library(), m_document->taskContactIds(),
                                        m_document->recipe(), m_document->recipeBook().recipes(),
                                        m_document->recipeBook().activeRecipeId(), sources.passwords(),
                                        m_document->openPassword()});
}

void WorkspaceScreenState::recordHistorySnapshot()
{
    m_history->recordSnapshot();
}

// The passwords are read from `snapshot` and everything else from `decoded`, so both arguments
// must describe the same step.
void WorkspaceScreenState::applyWorkspaceSnapshot(const data::WorkspaceSnapshot& snapshot,
                                                  const data::DecodedWorkspaceSnapshot& decoded)
{
    m_task->replaceLibraryAndTask(decoded.library, decoded.taskContactIds);
    m_document->recipeBook().setRecipes(decoded.presets);
    m_document->recipeBook().setActiveRecipeId(decoded.activeRecipeId);
    applySettingsToScreen(decoded.settings);
    m_document->setOpenPassword(snapshot.openPasswordText);
    m_document->sources().replace(decoded.sourcePdfPaths, snapshot.sourcePdfPasswords);
    // The sources have to be replaced before this call, which checks the selection against the new
    // list.
    m_sourcePdfs->keepSelectionListed();
    // The expanded page and the preview results belong to the sources and settings just replaced,
    // so both are dropped.
    m_previewView->setExpandedPath(std::nullopt);
    m_previewScheduler->forgetResults(false);
    m_libraryOverlay->renewPanelKey();
}

void WorkspaceScreenState::recordAndSaveLibrary()
{
    m_history->recordAndSaveLibrary();
}

void WorkspaceScreenState::recordAndSaveActivePreset()
{
    m_history->recordAndSaveActivePreset();
}

// What the task can no longer refer to is dropped first, then the editor is refreshed, and the
// library is recorded and saved last, so that the record holds the cleaned-up state.
void WorkspaceScreenState::commitLibraryEdit()
{
    if (!m_mounted)
        return;
    m_task->dropWhatTheLibraryLost();
    m_task->refreshContactEditor();
    recordAndSaveLibrary();
}

// The row edit goes first. If it cannot be committed, the library panel's edits are not flushed
// and the result is false; true needs both to succeed.
bool WorkspaceScreenState::commitPendingEdits()
{
    return m_task->commitOpenRowEdit() && m_libraryOverlay->flushPanelEdits();
}

} // namespace dorvalink::workspace

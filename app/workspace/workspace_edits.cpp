// The edit hook, the history, the library and active-recipe saves, and the settings as one value.

#include "workspace/workspace_screen_state.h"

#include "data/history_button_tooltip.h"
#include "data/library_operations.h"
#include "localization/language_tags.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "workspace/control/preview_scheduler.h"
#include "workspace/control/preview_view_controller.h"
#include "workspace/task/task_text_operations.h"

namespace dorvalink::workspace {

namespace {

QString currentLanguageTag()
{
    const shell::LocaleController* controller = shell::localeControllerOf();
    return controller ? shell::localeTag(controller->locale()) : QStringLiteral("ko");
}

} // namespace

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
    m_historyRecorder.recordHistorySnapshot();
}

void WorkspaceScreenState::onSliderDragStart()
{
    m_historyRecorder.beginSliderDrag();
}

void WorkspaceScreenState::onSliderDragEnd()
{
    m_historyRecorder.endSliderDrag();
}

QString WorkspaceScreenState::historyButtonTooltip(bool redo) const
{
    return data::historyButtonTooltip(history(), redo, currentLanguageTag());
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
    m_previewView->setExpandedPath(std::nullopt);
    m_previewScheduler->forgetResults(false);
}

void WorkspaceScreenState::reportSaveFailure(const QString& prefix, std::exception_ptr error)
{
    if (!m_mounted)
        return;
    startDetached(showMessageDialog(prefix + describeError(error)));
}

void WorkspaceScreenState::recordAndSaveLibrary()
{
    recordHistorySnapshot();
    if (!isLibraryRestored || !preferences)
        return;
    m_saves.queueLibrarySave(preferences, library, taskContactIds, [state = self()](std::exception_ptr error) {
        if (state)
            state->reportSaveFailure(QStringLiteral("워터마크 저장 실패: "), error);
    });
}

void WorkspaceScreenState::recordAndSaveActivePreset()
{
    recordHistorySnapshot();
    if (!areRecipesRestored || !preferences)
        return;
    m_saves.queueActivePresetSave(preferences, activeRecipeId, [state = self()](std::exception_ptr error) {
        if (state)
            state->reportSaveFailure(QString(), error);
    });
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

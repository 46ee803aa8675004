// The edit hook, the history, the library and active-recipe saves, and the settings as one value.

#include "workspace/workspace_screen_state.h"

#include "data/history_button_tooltip.h"
#include "data/library_operations.h"
#include "localization/language_tags.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "workspace/control/preview_scheduler.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/control/source_pdf_controller.h"
#include "workspace/control/task_controller.h"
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
    m_previewScheduler->workspaceChanged(!m_document.sources().isEmpty());
    rebuild(allWorkspaceConcerns());
}

void WorkspaceScreenState::applySettingsToScreen(const data::WatermarkSettings& settings)
{
    m_document.setRecipe(settings);
}

data::WorkspaceSnapshot WorkspaceScreenState::captureWorkspaceSnapshot() const
{
    const SourcePdfs& sources = m_document.sources();
    return data::makeWorkspaceSnapshot({sources.paths(), m_document.library(), m_document.taskContactIds(),
                                        m_document.recipe(), m_document.recipeBook().recipes(),
                                        m_document.recipeBook().activeRecipeId(), sources.passwords(),
                                        m_document.openPassword()});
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
    m_task->replaceLibraryAndTask(decoded.library, decoded.taskContactIds);
    m_document.recipeBook().setRecipes(decoded.presets);
    m_document.recipeBook().setActiveRecipeId(decoded.activeRecipeId);
    applySettingsToScreen(decoded.settings);
    m_document.setOpenPassword(snapshot.openPasswordText);
    libraryPanelKey = ViewKey();
    m_document.sources().replace(decoded.sourcePdfPaths, snapshot.sourcePdfPasswords);
    m_sourcePdfs->keepSelectionListed();
    expandedPdfPath.reset();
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
    const auto reportFailure = [state = self()](std::exception_ptr error) {
        if (state)
            state->reportSaveFailure(QStringLiteral("워터마크 저장 실패: "), error);
    };
    m_saves.queueLibrarySave(preferences, m_document.library(), m_document.taskContactIds(), reportFailure);
}

void WorkspaceScreenState::recordAndSaveActivePreset()
{
    recordHistorySnapshot();
    if (!m_recipeController->areRecipesRestored() || !preferences)
        return;
    const std::optional<QString>& activeId = m_document.recipeBook().activeRecipeId();
    m_saves.queueActivePresetSave(preferences, activeId, [state = self()](std::exception_ptr error) {
        if (state)
            state->reportSaveFailure(QString(), error);
    });
}

void WorkspaceScreenState::commitLibraryEdit()
{
    if (!m_mounted)
        return;
    m_task->dropWhatTheLibraryLost();
    refreshContactEditor();
    recordAndSaveLibrary();
}

bool WorkspaceScreenState::commitPendingEdits()
{
    return m_task->commitOpenRowEdit() && flushLibraryPanelEdits();
}

} // namespace dorvalink::workspace

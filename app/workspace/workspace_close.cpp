// What the close flow reads of the screen and tells it: the export's stop, the active recipe's changes,
// the pending writes and the window.

#include "workspace/workspace_screen_state.h"

#include "workspace/control/close_flow_controller.h"
#include "workspace/control/export_controller.h"
#include "workspace/control/preview_scheduler.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/control/release_check_controller.h"

namespace dorvalink::workspace {

CloseFlowInputs WorkspaceScreenState::closeFlowInputs()
{
    // Each function returns the task of a member coroutine, so no coroutine keeps a lambda's captures.
    CloseFlowInputs inputs;
    inputs.window = m_services->window;
    inputs.dialogs = m_services->dialogs;
    inputs.isAlive = [this] { return m_mounted; };
    inputs.isExporting = [this] { return m_exportController->isRunning(); };
    inputs.stopExportForClose = [this] { return m_exportController->stopForClose(); };
    inputs.closeExportDialog = [this] { m_exportController->closeProgressDialog(); };
    inputs.modifiedRecipeName = [this]() -> std::optional<QString> {
        const std::optional<data::WatermarkPreset> active = m_recipeController->activeRecipe();
        if (active && m_recipeController->isActiveRecipeModified())
            return active->name;
        return std::nullopt;
    };
    inputs.updateActiveRecipe = [this] { return m_recipeController->updateActiveRecipe(); };
    inputs.saveAsNewRecipe = [this] { return m_recipeController->saveAsNewRecipe(); };
    inputs.quittingBegan = [this] {
        m_previewScheduler->stop();
        m_releaseCheck->stopTimers();
    };
    inputs.closeFailed = [this] { m_previewScheduler->refresh(); };
    inputs.settlePendingWrites = [this] { return settlePendingWrites(); };
    inputs.showMessage = [this](QString text) { return showMessageDialog(std::move(text)); };
    inputs.describeError = [this](std::exception_ptr error) { return describeError(error); };
    inputs.runDetached = [this](QCoro::Task<void> task) { startDetached(std::move(task)); };
    return inputs;
}

} // namespace dorvalink::workspace

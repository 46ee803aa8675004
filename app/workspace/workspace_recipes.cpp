// What the recipe controller takes from the screen, and the screen's side of applying a recipe.

#include "workspace/workspace_screen_state.h"

#include "engine/fonts/recipe_font_resolution.h"
#include "localization/korean_translation.h"
#include "workspace/control/font_controller.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/control/workspace_restore_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/services/workspace_services.h"

#include <algorithm>

namespace dorvalink::workspace {

// Connects the recipe controller to the screen and puts an applied recipe on it. The controller
// gets callbacks into the screen for the store, the saves, the history and the messages. Its
// showRecipe callback resolves the recipe's font against the font list, then changes the settings,
// the font notice and the open password in one rebuild. The callbacks hold the bare screen
// pointer, so they must not be called once the screen state is destroyed.
RecipeControllerInputs WorkspaceScreenState::recipeControllerInputs()
{
    // Each function returns the task of a member coroutine, so no coroutine keeps a lambda's captures.
    RecipeControllerInputs inputs;
    inputs.dialogs = m_services->dialogs;
    inputs.isAlive = [this] { return m_mounted; };
    inputs.ensureWritable = [this] { return ensureWritable(); };
    inputs.store = [this] { return m_restore->store(); };
    inputs.saveRecipes = [this](std::function<data::SavedPresets()> build,
                                std::function<void(const data::SavedPresets&)> onSaved) {
        return m_history->saveRecipes(std::move(build), std::move(onSaved));
    };
    inputs.showMessage = [this](QString text) { return showMessageDialog(std::move(text)); };
    inputs.describeError = [this](const std::exception_ptr& error) { return describeError(error); };
    inputs.recordHistory = [this] { recordHistorySnapshot(); };
    inputs.saveActiveRecipe = [this] { recordAndSaveActivePreset(); };
    inputs.showRecipe = [this](const data::WatermarkPreset& recipe) { showRecipe(recipe); };
    inputs.workspaceChanged = [this] { onWorkspaceChanged(); };
    return inputs;
}

void WorkspaceScreenState::showRecipe(const data::WatermarkPreset& recipe)
{
    const engine::ResolvedRecipeFont resolved = engine::resolveRecipeFont(m_fonts->choices(), recipe.settings);
    std::optional<QString> notice;
    // The notice names the family the recipe asked for, not the one that took its place.
    if (resolved.changed) {
        notice = QStringLiteral("이 기기에서 ") + recipe.settings.fontFamily
                 + QStringLiteral(" 글꼴을 찾지 못해 시스템 기본 글꼴을 사용합니다.");
    }
    rebuild(WorkspaceConcern::recipe, [&] {
        // A font that resolved unchanged and has a file joins the choices; a replaced one is not
        // added.
        const std::optional<QString>& file = resolved.settings.fontPath;
        if (!resolved.changed && file)
            m_fonts->addChoice({resolved.settings.fontFamily, *file});
        applySettingsToScreen(resolved.settings);
        // None when the font resolved unchanged, which clears a notice left by an earlier recipe.
        m_fonts->setFallbackNotice(notice);
        // A recipe never carries a password.
        m_document->setOpenPassword(QString());
    });
}

void WorkspaceScreenState::runRecipeAction(QCoro::Task<bool> action)
{
    // The lambda captures nothing and takes the task as a parameter, which the coroutine's frame
    // keeps; a capture would die with the temporary lambda while the coroutine may still be
    // waiting. The bool is dropped, as startDetached takes a task without a result.
    startDetached([](QCoro::Task<bool> running) -> QCoro::Task<void> { co_await std::move(running); }(std::move(action)));
}

} // namespace dorvalink::workspace

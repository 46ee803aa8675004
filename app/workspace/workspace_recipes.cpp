// Saving the recipe list, and the active recipe compared with the screen's settings.

#include "workspace/workspace_screen_state.h"

#include "localization/korean_translation.h"

namespace dorvalink::workspace {

std::optional<data::WatermarkPreset> WorkspaceScreenState::activeRecipe() const
{
    if (!activeRecipeId)
        return std::nullopt;
    for (const data::WatermarkPreset& preset : savedRecipes) {
        if (preset.id == *activeRecipeId)
            return preset;
    }
    return std::nullopt;
}

bool WorkspaceScreenState::isActiveRecipeModified() const
{
    const std::optional<data::WatermarkPreset> active = activeRecipe();
    return active && !data::watermarkSettingsEquals(active->settings, buildWatermarkSettings());
}

QCoro::Task<bool> WorkspaceScreenState::persistRecipes(RecipeChange change)
{
    const QPointer<WorkspaceScreenState> state = self();
    if (!ensureWritable() || !areRecipesRestored || !preferences)
        co_return false;
    if (!isRecipeStoreReadable) {
        QCoro::Task<void> shown = showMessageDialog(
            shell::translateForState(QStringLiteral("기존 레시피 저장 데이터가 손상되어 새 값으로 덮어쓰지 않았습니다.")));
        co_await std::move(shown);
        co_return false;
    }

    ++m_recipeSavesRunning;
    rebuild(WorkspaceConcern::recipe | WorkspaceConcern::history, [this] { isSavingRecipes = true; });

    // The list is built when this save's turn comes, from the recipes as the saves before it stored them.
    // Should the screen be gone by then, the recipes it showed when the save was asked for stand in.
    const data::SavedPresets asShownNow{lastUsedSettings, savedRecipes};
    auto build = [state, change, asShownNow] {
        return change(state ? data::SavedPresets{state->lastUsedSettings, state->savedRecipes} : asShownNow);
    };
    auto onSaved = [state](const data::SavedPresets& stored) {
        if (!mounted(state))
            return;
        state->rebuild(WorkspaceConcern::recipe, [&] {
            state->savedRecipes = stored.presets;
            state->lastUsedSettings = stored.lastUsed;
            state->recipeLoadNotice.reset();
        });
    };

    std::exception_ptr failure;
    try {
        QCoro::Task<void> save = m_saves.saveRecipes(preferences, std::move(build), std::move(onSaved));
        co_await std::move(save);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!state)
        co_return false;
    if (failure) {
        QCoro::Task<void> shown = showMessageDialog(
            shell::translateForState(QStringLiteral("레시피 저장 실패: ") + describeError(failure)));
        co_await std::move(shown);
        if (!state)
            co_return false;
    }
    --m_recipeSavesRunning;
    rebuild(WorkspaceConcern::recipe | WorkspaceConcern::history,
            [this] { isSavingRecipes = m_recipeSavesRunning > 0; });
    co_return !failure && m_mounted;
}

QCoro::Task<bool> WorkspaceScreenState::updateActiveRecipe()
{
    const QPointer<WorkspaceScreenState> state = self();
    if (!activeRecipe() || !ensureWritable())
        co_return false;
    const QString id = *activeRecipeId;
    const data::WatermarkSettings settings = buildWatermarkSettings();
    QCoro::Task<bool> persist = persistRecipes([id, settings](const data::SavedPresets& stored) {
        data::SavedPresets updated = stored;
        for (data::WatermarkPreset& preset : updated.presets) {
            if (preset.id == id)
                preset.settings = settings;
        }
        return updated;
    });
    const bool saved = co_await std::move(persist);
    if (!saved || !mounted(state))
        co_return false;
    recordHistorySnapshot();
    co_return true;
}

} // namespace dorvalink::workspace

namespace dorvalink::workspace {

// Filled in by the recipes feature (name prompt, checks, the new recipe made active).
QCoro::Task<bool> WorkspaceScreenState::saveAsNewRecipe()
{
    co_return false;
}

} // namespace dorvalink::workspace

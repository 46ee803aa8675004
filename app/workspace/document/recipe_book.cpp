/*
 * Holds the recipe list, the active id and the last-used settings, and emits a signal once a
 * differing value is in place, so a directly connected slot reads the new state. The active recipe
 * is kept as an id and looked up on request, so a list that drops it leaves the id set while
 * activeRecipe() returns nothing.
 */
#include "workspace/document/recipe_book.h"

#include "workspace/document/changed_row_range.h"

namespace dorvalink::workspace {

RecipeBook::RecipeBook(QObject* parent) : QObject(parent) {}

std::optional<data::WatermarkPreset> RecipeBook::recipeWithId(const QString& id) const
{
    for (const data::WatermarkPreset& recipe : m_recipes) {
        if (recipe.id == id)
            return recipe;
    }
    return std::nullopt;
}

std::optional<data::WatermarkPreset> RecipeBook::activeRecipe() const
{
    return m_activeRecipeId ? recipeWithId(*m_activeRecipeId) : std::nullopt;
}

void RecipeBook::setRecipes(const QList<data::WatermarkPreset>& recipes)
{
    const std::optional<std::pair<int, int>> changed = changedRowRange(m_recipes, recipes);
    // Stored even when equal, so settings such as -0.0 are kept exactly as given.
    m_recipes = recipes;
    if (changed)
        Q_EMIT recipesChanged(changed->first, changed->second);
}

void RecipeBook::setActiveRecipeId(const std::optional<QString>& id)
{
    if (id == m_activeRecipeId)
        return;
    m_activeRecipeId = id;
    Q_EMIT activeRecipeChanged(m_activeRecipeId);
}

void RecipeBook::setLastUsedSettings(const std::optional<data::WatermarkSettings>& settings)
{
    const bool differs = settings != m_lastUsedSettings;
    m_lastUsedSettings = settings;
    if (differs)
        Q_EMIT lastUsedSettingsChanged();
}

void RecipeBook::setSavedPresets(const data::SavedPresets& stored)
{
    // The list is stored first, so a slot run by recipesChanged still sees the old last-used
    // settings.
    setRecipes(stored.presets);
    setLastUsedSettings(stored.lastUsed);
}

} // namespace dorvalink::workspace

#include "workspace/document/recipe_book.h"

#include <algorithm>

namespace dorvalink::workspace {

namespace {

struct RowRange {
    int first = 0;
    int last = -1;
};

// The rows between the equal start and the equal end of both lists.
RowRange differingRows(const QList<data::WatermarkPreset>& before, const QList<data::WatermarkPreset>& after)
{
    const int shorter = int(std::min(before.size(), after.size()));
    const int longer = int(std::max(before.size(), after.size()));
    int first = 0;
    while (first < shorter && before[first] == after[first])
        ++first;
    int sameAtEnd = 0;
    while (sameAtEnd < shorter - first && before[before.size() - 1 - sameAtEnd] == after[after.size() - 1 - sameAtEnd])
        ++sameAtEnd;
    return {first, longer - 1 - sameAtEnd};
}

} // namespace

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
    const RowRange changed = differingRows(m_recipes, recipes);
    // Stored even when equal, so settings such as -0.0 are kept exactly as given.
    m_recipes = recipes;
    if (changed.first <= changed.last)
        Q_EMIT recipesChanged(changed.first, changed.last);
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
    setRecipes(stored.presets);
    setLastUsedSettings(stored.lastUsed);
}

} // namespace dorvalink::workspace

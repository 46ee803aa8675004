#pragma once

// The workspace's saved recipes as a value of the document: the stored list, the recipe that is active and
// the settings of the last export that saved a PDF. It holds values only and says what changed; for the
// list, which rows.

#include "data/saved_presets.h"
#include "data/watermark_preset.h"
#include "data/watermark_settings.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace dorvalink::workspace {

class RecipeBook : public QObject {
    Q_OBJECT

public:
    explicit RecipeBook(QObject* parent = nullptr);

    const QList<data::WatermarkPreset>& recipes() const { return m_recipes; }
    const std::optional<QString>& activeRecipeId() const { return m_activeRecipeId; }
    const std::optional<data::WatermarkSettings>& lastUsedSettings() const { return m_lastUsedSettings; }
    // The list and the last-used settings as they are stored together.
    data::SavedPresets savedPresets() const { return {m_lastUsedSettings, m_recipes}; }
    // The listed recipe with this id, if any.
    std::optional<data::WatermarkPreset> recipeWithId(const QString& id) const;
    // The active recipe while it is still listed.
    std::optional<data::WatermarkPreset> activeRecipe() const;

    // Each says so only when the value differs from the one held.
    void setRecipes(const QList<data::WatermarkPreset>& recipes);
    void setActiveRecipeId(const std::optional<QString>& id);
    void setLastUsedSettings(const std::optional<data::WatermarkSettings>& settings);
    void setSavedPresets(const data::SavedPresets& stored);

Q_SIGNALS:
    // Rows first..last differ, counted in the longer of the old and the new list.
    void recipesChanged(int first, int last);
    void activeRecipeChanged(const std::optional<QString>& id);
    void lastUsedSettingsChanged();

private:
    QList<data::WatermarkPreset> m_recipes;
    std::optional<QString> m_activeRecipeId;
    std::optional<data::WatermarkSettings> m_lastUsedSettings;
};

} // namespace dorvalink::workspace

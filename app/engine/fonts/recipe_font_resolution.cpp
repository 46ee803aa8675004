/*
 * Decides which font a recipe uses on this machine, trying its file, then an installed file of the
 * same normalised name, then the system default. The preset and bundle functions apply that
 * decision to each recipe they hold and add up how many fell back to the default. Inputs are left
 * untouched and adapted copies are returned.
 */
#include "engine/fonts/recipe_font_resolution.h"

#include "engine/fonts/font_file_reader.h"
#include "engine/fonts/font_names.h"

namespace dorvalink::engine {
namespace {

const QString& systemDefaultFamily()
{
    static const QString family = QString::fromUtf16(data::kSystemDefaultFontFamily);
    return family;
}

} // namespace

ResolvedRecipeFont resolveRecipeFont(const QList<SystemFontEntry>& fontChoices, const data::WatermarkSettings& settings)
{
    // A usable path settles it: the family is not compared and the settings are copied as they
    // are.
    if (settings.fontPath && isUsableFontFile(*settings.fontPath))
        return {false, data::copyWatermarkSettings(settings)};
    if (settings.fontFamily != systemDefaultFamily()) {
        const QString wanted = normalizeFontName(settings.fontFamily);
        for (const SystemFontEntry& entry : fontChoices) {
            // The first match in list order wins, and the recipe takes over that entry's name and
            // path. This does not count as changed, even though the path may differ.
            if (normalizeFontName(entry.name) == wanted)
                return {false, data::copySettingsWithFont(settings, entry.name, entry.path)};
        }
    }
    // False only for a recipe that already had the default family and no path. The default family
    // with a path that is gone still counts as changed.
    const bool changed = settings.fontPath.has_value() || settings.fontFamily != systemDefaultFamily();
    return {changed, data::copySettingsWithFont(settings, systemDefaultFamily(), std::nullopt)};
}

ResolvedPresetFonts resolvePresetFonts(const QList<SystemFontEntry>& fontChoices, const data::SavedPresets& presets)
{
    ResolvedPresetFonts resolved;
    if (presets.lastUsed) {
        ResolvedRecipeFont lastUsed = resolveRecipeFont(fontChoices, *presets.lastUsed);
        // The last used recipe counts like a preset: if it and two presets fall back, the total is
        // 3.
        resolved.changedCount += lastUsed.changed ? 1 : 0;
        resolved.presets.lastUsed = std::move(lastUsed.settings);
    }
    for (const data::WatermarkPreset& preset : presets.presets) {
        ResolvedRecipeFont font = resolveRecipeFont(fontChoices, preset.settings);
        resolved.changedCount += font.changed ? 1 : 0;
        resolved.presets.presets.append(data::copyWatermarkPreset(preset, std::nullopt, font.settings));
    }
    return resolved;
}

ResolvedBundleFonts resolveBundleFonts(const QList<SystemFontEntry>& fontChoices, const data::WorkspaceBundle& bundle)
{
    const ResolvedPresetFonts fonts = resolvePresetFonts(fontChoices, data::SavedPresets{bundle.lastSettings, bundle.presets});
    // Starts from a copy of the bundle, so whatever is not replaced below carries over.
    ResolvedBundleFonts resolved{bundle, fonts.changedCount};
    resolved.bundle.lastSettings = fonts.presets.lastUsed;
    resolved.bundle.presets = fonts.presets.presets;
    return resolved;
}

} // namespace dorvalink::engine

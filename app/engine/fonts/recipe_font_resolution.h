#pragma once

// Adapts the fonts of recipes to this machine: a recipe whose font file is gone takes the installed file
// of the same family name, or else the system default font. Used when recipes are restored, applied or
// imported; the font list is the main screen's (passed in).

#include "data/saved_presets.h"
#include "data/watermark_settings.h"
#include "data/workspace_bundle.h"
#include "engine/fonts/system_font_entry.h"

#include <QList>

namespace dorvalink::engine {

struct ResolvedRecipeFont {
    bool changed = false; // the font had to be replaced by the system default font
    data::WatermarkSettings settings;
};

struct ResolvedPresetFonts {
    int changedCount = 0;
    data::SavedPresets presets;
};

struct ResolvedBundleFonts {
    data::WorkspaceBundle bundle;
    int changedCount = 0;
};

// A font path counts as present only when it names a usable font file (a regular file with a font
// extension, at most 256 MiB): a path from imported data that names anything else is a missing font.
ResolvedRecipeFont resolveRecipeFont(const QList<SystemFontEntry>& fontChoices, const data::WatermarkSettings& settings);
ResolvedPresetFonts resolvePresetFonts(const QList<SystemFontEntry>& fontChoices, const data::SavedPresets& presets);
ResolvedBundleFonts resolveBundleFonts(const QList<SystemFontEntry>& fontChoices, const data::WorkspaceBundle& bundle);

} // namespace dorvalink::engine

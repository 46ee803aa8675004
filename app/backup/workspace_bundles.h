#pragma once

// The bundles a backup is made of: the whole live workspace, the subset shared with a colleague, and the
// normalised copy that is written or that replaces the workspace. Pure functions on values.

#include "data/contact_library.h"
#include "data/watermark_preset.h"
#include "data/watermark_settings.h"
#include "data/workspace_bundle.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <optional>

namespace dorvalink::backup {

// Backups never carry font file paths: a font is found again by its family on the machine that reads it.
data::WatermarkSettings settingsWithoutFontPath(const data::WatermarkSettings& settings);
data::WatermarkPreset presetWithoutFontPath(const data::WatermarkPreset& preset);

// The full bundle of the live workspace: library, recipes and last settings as they are (font paths kept),
// the task without repeats, each id at its first place.
data::WorkspaceBundle currentWorkspaceBundle(const data::ContactLibrary& library, const QStringList& taskContactIds,
                                             const QList<data::WatermarkPreset>& savedRecipes,
                                             const std::optional<data::WatermarkSettings>& lastUsedSettings);

// The same bundle with every font path dropped.
data::WorkspaceBundle normalizeBundleForBackup(const data::WorkspaceBundle& bundle);

// What the user picked to share, as id sets.
struct ShareSelectionIds {
    QSet<QString> contactIds;
    QSet<QString> groupIds;
    QSet<QString> presetIds;
};

// A chosen group brings every group below it and all their members; chosen ids that name nothing are
// ignored. Items keep library and recipe order; memberships are limited to what is included.
data::WorkspaceBundle shareWorkspaceBundle(const data::ContactLibrary& library,
                                           const QList<data::WatermarkPreset>& savedRecipes,
                                           const ShareSelectionIds& selection);

} // namespace dorvalink::backup

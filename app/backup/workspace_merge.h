#pragma once

// Combining an opened backup with the live workspace: merge keeps the workspace and adds the backup's
// items (copies under fresh ids where ids clash with other content), replace takes the backup whole.

#include "common/uuid.h"
#include "data/watermark_preset.h"
#include "data/workspace_bundle.h"

#include <QList>
#include <QString>

namespace dorvalink::backup {

enum class WorkspaceImportMode {
    merge,
    replace,
};

// How the user chose to import.
struct ImportChoice {
    WorkspaceImportMode mode = WorkspaceImportMode::merge;
    bool importTaskRecipients = false; // merge of a full backup: the task becomes the backup's
    bool importLastSettings = false;   // merge of a full backup: the last settings become the backup's

    friend bool operator==(const ImportChoice&, const ImportChoice&) = default;
};

// `name` when no recipe has it (ignoring case); else the name cut to leave room for " (가져옴)", then
// " (가져옴 2)", " (가져옴 3)" … until one is free.
QString uniqueImportedPresetName(const QString& name, const QList<data::WatermarkPreset>& recipes);

// The full bundle that results from the import; neither input changes. Replace with a share backup is a
// FormatError; running out of fresh ids (100 tries each) a StateError. Linear in the bundles' sizes.
data::WorkspaceBundle mergeImportedWorkspace(const data::WorkspaceBundle& current, const data::WorkspaceBundle& backup,
                                             const ImportChoice& choice, const UuidGenerator& newId);

} // namespace dorvalink::backup

#pragma once

#include "data/contact_library.h"
#include "data/watermark_preset.h"
#include "data/watermark_settings.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace dorvalink::data {

enum class WorkspaceBackupKind {
    full,
    share,
};

// What a backup carries: the library, the recipes, the task and the last-used settings.
struct WorkspaceBundle {
    WorkspaceBackupKind kind = WorkspaceBackupKind::full;
    ContactLibrary library;
    QList<WatermarkPreset> presets;
    QStringList taskRecipientIds; // ordered contact ids, repeats kept
    std::optional<WatermarkSettings> lastSettings;

    friend bool operator==(const WorkspaceBundle&, const WorkspaceBundle&) = default;
};

} // namespace dorvalink::data

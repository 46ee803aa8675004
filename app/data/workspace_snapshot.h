#pragma once

// One picture of the whole workspace, as the undo history keeps it, and its JSON form.

#include "data/contact_library.h"
#include "data/watermark_preset.h"
#include "data/watermark_settings.h"
#include "data/workspace_bundle.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace dorvalink::data {

struct WorkspaceSnapshot {
    // Compact JSON: {"pdfs", "book", "task", "settings", "presets", "active"} in this order.
    QString json;
    // The passwords travel with the snapshot so that undo and redo bring them back, but they are not in
    // `json`: typing a password is not a change of its own. Held in memory only, never stored.
    QMap<QString, QString> sourcePdfPasswords;
    QString openPasswordText;

    friend bool operator==(const WorkspaceSnapshot&, const WorkspaceSnapshot&) = default;
};

// The live workspace values a snapshot is taken from (the main screen's fields).
struct WorkspaceSnapshotSource {
    const QStringList& sourcePdfPaths;
    const ContactLibrary& library;
    const QStringList& taskContactIds; // repeats included
    const WatermarkSettings& settings;  // the twenty current recipe values
    const QList<WatermarkPreset>& presets;
    const std::optional<QString>& activeRecipeId;
    const QMap<QString, QString>& sourcePdfPasswords;
    const QString& openPasswordText;
};

WorkspaceSnapshot makeWorkspaceSnapshot(const WorkspaceSnapshotSource& source);

// A snapshot's JSON read back into records, for an undo or redo to store and apply.
struct DecodedWorkspaceSnapshot {
    QStringList sourcePdfPaths;
    ContactLibrary library;
    QStringList taskContactIds;
    WatermarkSettings settings;
    QList<WatermarkPreset> presets;
    std::optional<QString> activeRecipeId;
};

// Raises the records' own FormatError or TypeError when the text does not read.
DecodedWorkspaceSnapshot decodeWorkspaceSnapshot(const WorkspaceSnapshot& snapshot);

// What an undo or redo stores: a full bundle of the decoded library, recipes and task, with the screen's
// last-used settings (they are not part of the history).
WorkspaceBundle historyStepBundle(const DecodedWorkspaceSnapshot& decoded,
                                  const std::optional<WatermarkSettings>& lastUsedSettings);

} // namespace dorvalink::data

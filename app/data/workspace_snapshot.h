#pragma once

// One picture of the whole workspace, as the undo history keeps it.

#include <QMap>
#include <QString>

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

} // namespace dorvalink::data

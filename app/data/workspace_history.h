#pragma once

// The undo and redo stacks of whole-workspace snapshots, bounded by entry count and by size.

#include "data/workspace_snapshot.h"

#include <QList>
#include <QString>

#include <optional>

namespace dorvalink::data {

struct HistoryEntry {
    WorkspaceSnapshot after;
    WorkspaceSnapshot before;
    // Bytes of the two JSON texts at two bytes per UTF-16 code unit (historyEntrySize).
    qint64 size = 0;
    // One of the five change labels (history_labels.h).
    QString label;
};

qint64 historyEntrySize(const QString& beforeJson, const QString& afterJson);

// Between them the two lists never hold more than `maxEntries` entries or more than `maxBytes` in summed
// size: a push empties `redo` and trims `undo`; undo and redo only move entries between the lists.
class WorkspaceHistory {
public:
    static constexpr int maxEntries = 100;
    static constexpr qint64 maxBytes = 16'777'216;

    // Oldest first.
    const QList<HistoryEntry>& undoEntries() const { return m_undo; }
    const QList<HistoryEntry>& redoEntries() const { return m_redo; }

    friend void pushHistoryEntry(WorkspaceHistory& history, WorkspaceSnapshot before, WorkspaceSnapshot after,
                                 QString label, qint64 size);
    friend void clearHistory(WorkspaceHistory& history);
    friend void moveUndoToRedo(WorkspaceHistory& history);
    friend void moveRedoToUndo(WorkspaceHistory& history);
    friend void followBaselinePasswords(WorkspaceHistory& history, const WorkspaceSnapshot& baseline);

private:
    QList<HistoryEntry> m_undo;
    QList<HistoryEntry> m_redo;
};

// Empties `redo`; an entry larger than maxBytes empties both lists and is dropped (that change cannot be
// undone); otherwise it is appended to `undo`, whose oldest entries then go while either limit is passed.
void pushHistoryEntry(WorkspaceHistory& history, WorkspaceSnapshot before, WorkspaceSnapshot after, QString label,
                      qint64 size);
void clearHistory(WorkspaceHistory& history);

// `before` of the newest undo entry / `after` of the newest redo entry.
std::optional<WorkspaceSnapshot> peekUndoSnapshot(const WorkspaceHistory& history);
std::optional<WorkspaceSnapshot> peekRedoSnapshot(const WorkspaceHistory& history);
std::optional<QString> peekUndoLabel(const WorkspaceHistory& history);
std::optional<QString> peekRedoLabel(const WorkspaceHistory& history);

// Move the newest entry of one list to the end of the other; nothing when the list is empty.
void moveUndoToRedo(WorkspaceHistory& history);
void moveRedoToUndo(WorkspaceHistory& history);

// The baseline was refreshed with new password fields and the same JSON. The snapshots that stand for
// that same state at the top of the stacks (`after` of the newest undo entry, `before` of the newest redo
// entry) take the new passwords too, so that undo then redo never brings back a stale password.
void followBaselinePasswords(WorkspaceHistory& history, const WorkspaceSnapshot& baseline);

} // namespace dorvalink::data

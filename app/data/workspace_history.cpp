/*
 * Keeps the undo and redo lists of a workspace history. A push adds to undo and discards redo,
 * peeks read the newest entry without changing anything, and moves shift that entry across once a
 * step is carried out. Both lists have their newest entry at the end.
 */
#include "data/workspace_history.h"

#include <numeric>

namespace dorvalink::data {

namespace {

qint64 summedSize(const QList<HistoryEntry>& entries)
{
    return std::accumulate(entries.cbegin(), entries.cend(), qint64(0),
                           [](qint64 sum, const HistoryEntry& entry) { return sum + entry.size; });
}

// Equal JSON is what identifies the same workspace state. With different JSON the target keeps its
// passwords, since they belong to another state.
void takePasswords(WorkspaceSnapshot& target, const WorkspaceSnapshot& source)
{
    if (target.json != source.json)
        return;
    target.sourcePdfPasswords = source.sourcePdfPasswords;
    target.openPasswordText = source.openPasswordText;
}

} // namespace

qint64 historyEntrySize(const QString& beforeJson, const QString& afterJson)
{
    // Widened to 64 bits before adding. Texts of 1000 and 1500 code units give 5000 bytes.
    return 2 * (qint64(beforeJson.size()) + qint64(afterJson.size()));
}

void pushHistoryEntry(WorkspaceHistory& history, WorkspaceSnapshot before, WorkspaceSnapshot after, QString label,
                      qint64 size)
{
    history.m_redo.clear();
    if (size > WorkspaceHistory::maxBytes) {
        history.m_undo.clear();
        return;
    }
    // HistoryEntry declares `after` ahead of `before`. Both have the same type, so swapping them
    // would compile and reverse undo and redo.
    history.m_undo.append(HistoryEntry{std::move(after), std::move(before), size, std::move(label)});
    qint64 bytes = summedSize(history.m_undo);
    // The newest entry fits maxBytes by itself, so trimming stops before reaching it. With entries
    // of 10,000,000 and 8,000,000 bytes the sum passes 16,777,216, the older one goes and
    // 8,000,000 remain.
    while (history.m_undo.size() > WorkspaceHistory::maxEntries || bytes > WorkspaceHistory::maxBytes) {
        bytes -= history.m_undo.constFirst().size;
        history.m_undo.removeFirst();
    }
}

void clearHistory(WorkspaceHistory& history)
{
    history.m_undo.clear();
    history.m_redo.clear();
}

std::optional<WorkspaceSnapshot> peekUndoSnapshot(const WorkspaceHistory& history)
{
    if (history.undoEntries().isEmpty())
        return std::nullopt;
    return history.undoEntries().constLast().before;
}

std::optional<WorkspaceSnapshot> peekRedoSnapshot(const WorkspaceHistory& history)
{
    if (history.redoEntries().isEmpty())
        return std::nullopt;
    return history.redoEntries().constLast().after;
}

std::optional<QString> peekUndoLabel(const WorkspaceHistory& history)
{
    if (history.undoEntries().isEmpty())
        return std::nullopt;
    return history.undoEntries().constLast().label;
}

std::optional<QString> peekRedoLabel(const WorkspaceHistory& history)
{
    if (history.redoEntries().isEmpty())
        return std::nullopt;
    return history.redoEntries().constLast().label;
}

// With undo [A, B], two calls leave redo as [B, A], so the last entry of redo is the next one to
// redo.
void moveUndoToRedo(WorkspaceHistory& history)
{
    if (!history.m_undo.isEmpty())
        history.m_redo.append(history.m_undo.takeLast());
}

void moveRedoToUndo(WorkspaceHistory& history)
{
    if (!history.m_redo.isEmpty())
        history.m_undo.append(history.m_redo.takeLast());
}

void followBaselinePasswords(WorkspaceHistory& history, const WorkspaceSnapshot& baseline)
{
    // After a push or a move, the current state lies between these two entries: it is what the
    // newest undo step led to and what the newest redo step starts from.
    if (!history.m_undo.isEmpty())
        takePasswords(history.m_undo.last().after, baseline);
    if (!history.m_redo.isEmpty())
        takePasswords(history.m_redo.last().before, baseline);
}

} // namespace dorvalink::data

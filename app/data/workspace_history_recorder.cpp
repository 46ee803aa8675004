/*
 * Turns snapshots of the live workspace into history entries by comparing their JSON with a
 * baseline. Different JSON pushes an entry and moves the baseline on, while equal JSON only
 * refreshes the passwords.
 */
#include "data/workspace_history_recorder.h"

#include "data/history_labels.h"

namespace dorvalink::data {

void WorkspaceHistoryRecorder::recordHistorySnapshot()
{
    if (!m_host.isWorkspaceRestored() || m_host.isApplyingUndoRedo() || m_sliderDragging || m_host.isExporting())
        return;
    WorkspaceSnapshot current = m_host.captureWorkspaceSnapshot();
    // The first snapshot has nothing to be compared with, so it becomes the baseline without an
    // entry.
    if (!m_baseline) {
        m_baseline = std::move(current);
        return;
    }
    if (current.json == m_baseline->json) {
        refreshBaseline(std::move(current));
        return;
    }
    // `current` is copied into the baseline, not moved, because it is still needed as the entry's
    // `after`.
    WorkspaceSnapshot before = std::exchange(*m_baseline, current);
    const qint64 size = historyEntrySize(before.json, current.json);
    QString label = historyChangeLabel(before.json, current.json);
    pushHistoryEntry(m_history, std::move(before), std::move(current), std::move(label), size);
    m_host.historyChanged();
}

void WorkspaceHistoryRecorder::resetHistoryBaseline()
{
    clearHistory(m_history);
    m_baseline = m_host.captureWorkspaceSnapshot();
}

void WorkspaceHistoryRecorder::beginSliderDrag()
{
    // Record before setting the flag, because recording does nothing while a drag is on.
    // endSliderDrag clears it first for the same reason.
    recordHistorySnapshot();
    m_sliderDragging = true;
}

void WorkspaceHistoryRecorder::endSliderDrag()
{
    m_sliderDragging = false;
    recordHistorySnapshot();
}

void WorkspaceHistoryRecorder::onOpenPasswordChanged()
{
    if (!m_baseline || m_host.isApplyingUndoRedo())
        return;
    // If the JSON differs as well, nothing is done here and the change is left for
    // recordHistorySnapshot.
    WorkspaceSnapshot current = m_host.captureWorkspaceSnapshot();
    if (current.json == m_baseline->json)
        refreshBaseline(std::move(current));
}

void WorkspaceHistoryRecorder::applyHistorySnapshot(const WorkspaceSnapshot& snapshot,
                                                    const DecodedWorkspaceSnapshot& decoded, bool redo)
{
    m_host.applyWorkspaceSnapshot(snapshot, decoded);
    if (redo)
        moveRedoToUndo(m_history);
    else
        moveUndoToRedo(m_history);
    // With the baseline matching the applied workspace, the next recording finds no difference.
    // Otherwise it would push an entry and so empty redo.
    m_baseline = snapshot;
}

void WorkspaceHistoryRecorder::clear()
{
    clearHistory(m_history);
    m_baseline.reset();
}

void WorkspaceHistoryRecorder::refreshBaseline(WorkspaceSnapshot snapshot)
{
    // Must precede the move below, which gives the snapshot's contents away.
    followBaselinePasswords(m_history, snapshot);
    m_baseline = std::move(snapshot);
}

} // namespace dorvalink::data

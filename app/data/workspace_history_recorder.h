#pragma once

// Records the workspace's changes into the undo history: the main screen reports every edit, the recorder
// compares a fresh snapshot with the baseline (the workspace as last recorded) and pushes an entry when
// they differ.

#include "data/workspace_history.h"
#include "data/workspace_snapshot.h"

#include <optional>

namespace dorvalink::data {

// What the recorder needs of the main screen, which owns the live workspace.
class WorkspaceHistoryHost {
public:
    virtual ~WorkspaceHistoryHost() = default;

    virtual WorkspaceSnapshot captureWorkspaceSnapshot() const = 0;
    // The start restore has applied both the library and the recipes.
    virtual bool isWorkspaceRestored() const = 0;
    virtual bool isApplyingUndoRedo() const = 0;
    virtual bool isExporting() const = 0;
    // The history changed: the screen rebuilds, when it is still shown, so the undo and redo buttons follow.
    virtual void historyChanged() = 0;
    // Puts an undone or redone workspace into the screen: library, task, PDFs and their passwords, recipes,
    // active recipe, the twenty settings and the open password; selections, inline edits, the library
    // panel, the page viewer and the preview cache start afresh.
    virtual void applyWorkspaceSnapshot(const WorkspaceSnapshot& snapshot, const DecodedWorkspaceSnapshot& decoded) = 0;
};

class WorkspaceHistoryRecorder {
public:
    explicit WorkspaceHistoryRecorder(WorkspaceHistoryHost& host) : m_host(host) {}

    const WorkspaceHistory& history() const { return m_history; }
    const std::optional<WorkspaceSnapshot>& baseline() const { return m_baseline; }
    bool isSliderDragging() const { return m_sliderDragging; }

    // Records the latest change, if any. Nothing at all happens (the baseline stays) before the start
    // restore has finished, during an undo or redo, a slider drag or an export.
    void recordHistorySnapshot();
    // Empties the history and takes the workspace as it is now as the baseline (after the start restore
    // and after an import).
    void resetHistoryBaseline();
    // A slider drag records the state before it, then one entry for the whole drag when it ends.
    void beginSliderDrag();
    void endSliderDrag();
    // The open-password field changed: when only passwords differ from the baseline, the baseline takes
    // them (no entry), so that undo and redo restore the password current at each step.
    void onOpenPasswordChanged();
    // One undo or redo step, inside the screen's rebuild and after the snapshot was stored: the host takes
    // the workspace, the newest entry moves to the other list, and the snapshot becomes the baseline.
    void applyHistorySnapshot(const WorkspaceSnapshot& snapshot, const DecodedWorkspaceSnapshot& decoded, bool redo);
    // The screen goes: lists emptied, baseline dropped.
    void clear();

private:
    void refreshBaseline(WorkspaceSnapshot snapshot);

    WorkspaceHistoryHost& m_host;
    WorkspaceHistory m_history;
    std::optional<WorkspaceSnapshot> m_baseline;
    bool m_sliderDragging = false;
};

} // namespace dorvalink::data

// One undo or redo step of the whole workspace, and the keys that start one.

#include "workspace/workspace_screen_state.h"

#include "common/errors.h"
#include "data/workspace_snapshot.h"
#include "workspace/control/preview_view_controller.h"

#include <Qt>

namespace dorvalink::workspace {

QCoro::Task<void> WorkspaceScreenState::applyUndoRedo(bool redo)
{
    const QPointer<WorkspaceScreenState> state = self();
    if (isApplyingUndoRedo || isSavingRecipes || m_exportController->isRunning() || isSliderDragging() || isQuitting
        || !isRecipeStoreReadable)
        co_return;
    if (!commitPendingEdits())
        co_return;
    const std::optional<data::WorkspaceSnapshot> target =
        redo ? data::peekRedoSnapshot(history()) : data::peekUndoSnapshot(history());
    if (!target)
        co_return;

    rebuild(allWorkspaceConcerns(), [this] { isApplyingUndoRedo = true; });
    std::exception_ptr failure;
    try {
        QCoro::Task<void> librarySaved = pendingLibrarySave();
        co_await std::move(librarySaved);
        QCoro::Task<void> activeSaved = pendingActiveRecipeSave();
        co_await std::move(activeSaved);
        if (!mounted(state))
            co_return;

        const data::DecodedWorkspaceSnapshot decoded = data::decodeWorkspaceSnapshot(*target);
        if (!preferences)
            throw StateError(QStringLiteral("Preferences are not available."));
        // The step's workspace reaches the screen only once it is stored, before any later save starts.
        auto applyCommitted = [state, snapshot = *target, decoded, redo] {
            if (!mounted(state))
                return;
            state->rebuild(allWorkspaceConcerns(),
                           [&] { state->m_historyRecorder.applyHistorySnapshot(snapshot, decoded, redo); });
        };
        QCoro::Task<void> commit = m_saves.commitWorkspace(
            preferences, data::historyStepBundle(decoded, lastUsedSettings), std::move(applyCommitted));
        co_await std::move(commit);
        if (!mounted(state))
            co_return;

        recordAndSaveActivePreset();
        refreshContactEditor();
        onWorkspaceChanged();
        startDetached(refreshStorageEstimate());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && mounted(state)) {
        QCoro::Task<void> shown = showMessageDialog(describeError(failure));
        co_await std::move(shown);
    }
    if (mounted(state))
        rebuild(allWorkspaceConcerns(), [this] { isApplyingUndoRedo = false; });
}

bool WorkspaceScreenState::handleUndoRedoKey(const UndoRedoKeyContext& context)
{
    const bool quickInputJustCommitted = quickInputCommitted && quickInputController.text().isEmpty();
    const UndoRedoKeyAction action = decideUndoRedoKey(context, quickInputJustCommitted);
    if (action == UndoRedoKeyAction::ignore)
        return false;
    startDetached(applyUndoRedo(action == UndoRedoKeyAction::redo));
    return true;
}

bool WorkspaceScreenState::handleScreenKey(const UndoRedoKeyContext& context)
{
    if (handleUndoRedoKey(context))
        return true;
    if (context.key != Qt::Key_Escape || !context.isKeyDown || !m_previewView->isViewerOpen())
        return false;
    closePageViewer();
    return true;
}

} // namespace dorvalink::workspace

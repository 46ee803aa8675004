#pragma once

// The saves that follow the main screen's edits, one chain per kind, and the whole-workspace commit that
// an undo, a redo or an import goes through. Each chain starts a save only after the one before it has
// finished; a failed save is reported and the chain goes on. The main screen owns one WorkspaceSaves.
// Queued saves keep what they need (store, text, callbacks) themselves and may finish after the screen has
// gone: the callbacks the screen hands in check that it is still there before they touch it.

#include "data/contact_library.h"
#include "data/save_chain.h"
#include "data/saved_presets.h"
#include "data/workspace_bundle.h"
#include "platform/preferences_store.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace dorvalink::data {

class WorkspaceSaves {
public:
    using StorePtr = std::shared_ptr<platform::PreferencesStore>;
    using FailureHandler = SaveChain::FailureHandler;

    WorkspaceSaves();

    // Library and task, built into text now (task repeats dropped, first place kept) and written when the
    // earlier library saves have finished. A refused write reaches `onFailure` as the StateError
    // "저장 공간을 확인해주세요." in the UI language.
    void queueLibrarySave(StorePtr store, const ContactLibrary& library, const QStringList& taskContactIds,
                          FailureHandler onFailure);
    // Done when every library save queued so far has finished (the screen's pending library save).
    QCoro::Task<void> whenLibrarySaved() const { return m_libraryChain.whenIdle(); }

    // The active recipe id taken now (none removes the key), written after the earlier ones.
    void queueActivePresetSave(StorePtr store, std::optional<QString> activePresetId, FailureHandler onFailure);
    QCoro::Task<void> whenActivePresetSaved() const { return m_activePresetChain.whenIdle(); }

    // The recipe collection. `build` runs when this save's turn comes, after the previous recipe save and
    // its `onSaved` have finished, so it sees every change stored before it; `onSaved` gets what was
    // stored before the next save starts. A refused write raises to the caller ("프리셋을 저장하지
    // 못했습니다.") and the chain goes on.
    QCoro::Task<void> saveRecipes(StorePtr store, std::function<SavedPresets()> build,
                                  std::function<void(const SavedPresets&)> onSaved);
    QCoro::Task<void> whenRecipesSaved() const { return m_recipeChain.whenIdle(); }

    // commitImportedWorkspace, once the earlier library and recipe saves have finished; on success
    // `applyCommitted` runs before any later save starts (the screen takes the committed workspace there).
    // Library saves queued while the commit ran were built from the workspace it replaces: when it
    // succeeds they are dropped, when it fails they are written as queued. Errors raise to the caller.
    QCoro::Task<void> commitWorkspace(StorePtr store, WorkspaceBundle bundle, std::function<void()> applyCommitted);

private:
    SaveChain m_libraryChain;
    SaveChain m_activePresetChain;
    SaveChain m_recipeChain;
    // Counts successful commits; a library save queued under an older count was superseded by a commit.
    std::shared_ptr<quint64> m_commitCount;
};

} // namespace dorvalink::data

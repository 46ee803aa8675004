#pragma once

// The screen's undo history and its save queue: every edit is recorded against the baseline and its save
// queued behind the earlier ones; an undo or redo step waits for those saves, stores the step's workspace
// and only then hands it to the screen. What it reads of the workspace and the rest of the screen comes in
// as `WorkspaceHistoryInputs`, so a test builds the real controller with fakes.

#include "data/contact_library.h"
#include "data/saved_presets.h"
#include "data/workspace_bundle.h"
#include "data/workspace_history_recorder.h"
#include "data/workspace_saves.h"
#include "platform/preferences_store.h"
#include "workspace/control/undo_redo_keys.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace dorvalink::workspace {

struct WorkspaceHistoryInputs {
    // The live workspace as one snapshot, and the way an undone or redone one is put back on the screen.
    std::function<data::WorkspaceSnapshot()> captureSnapshot;
    std::function<void(const data::WorkspaceSnapshot&, const data::DecodedWorkspaceSnapshot&)> applySnapshot;
    // What the saves write: the library with the task, the active recipe id, the recipes' last-used settings.
    std::function<const data::ContactLibrary&()> library;
    std::function<const QStringList&()> taskContactIds;
    std::function<std::optional<QString>()> activeRecipeId;
    std::function<std::optional<data::WatermarkSettings>()> lastUsedSettings;
    // The store the saves write to; none leaves every save out.
    std::function<std::shared_ptr<platform::PreferencesStore>()> store;
    // The start restore has read the library (and the task), and the recipes.
    std::function<bool()> isLibraryRestored;
    std::function<bool()> areRecipesRestored;
    // What else holds an undo or redo step back: an export, the app quitting, unreadable stored recipes.
    std::function<bool()> isExporting;
    std::function<bool()> isQuitting;
    std::function<bool()> isRecipeStoreReadable;
    // A recipe save runs (an undo or redo step waits until none does).
    std::function<bool()> isSavingRecipes;
    // The quick input was just emptied by adding its text to the task (its Control+Z undoes the add).
    std::function<bool()> quickInputJustCommitted;
    // Commits the open inline edits before a step; false while one stays open (then no step is taken).
    std::function<bool()> commitPendingEdits;
    // After a step has reached the screen: the editor, the preview and the storage estimate follow it.
    std::function<void()> stepApplied;
    // A message dialog over a Korean source text (none after the screen went); done when closed.
    std::function<QCoro::Task<void>(QString text)> showMessage;
    std::function<QString(std::exception_ptr error)> describeError;
    // Runs a task nobody waits for; its failure is shown in a message.
    std::function<void(QCoro::Task<void> task)> runDetached;
    // False once the screen has gone: a step's later parts are left out.
    std::function<bool()> isAlive;
};

class WorkspaceHistoryController : public QObject, private data::WorkspaceHistoryHost {
    Q_OBJECT

public:
    explicit WorkspaceHistoryController(WorkspaceHistoryInputs inputs, QObject* parent = nullptr);
    ~WorkspaceHistoryController() override;

    const data::WorkspaceHistory& history() const { return m_recorder.history(); }
    const std::optional<data::WorkspaceSnapshot>& baseline() const { return m_recorder.baseline(); }
    bool isSliderDragging() const { return m_recorder.isSliderDragging(); }
    bool isApplyingUndoRedo() const override { return m_applyingUndoRedo; }

    // Records the latest change, if any (not before the restore, during a step, a slider drag or an export).
    void recordSnapshot();
    // Empties both lists and takes the workspace as it is now as the baseline.
    void resetBaseline();
    // A slider drag is one entry, recorded when it ends.
    void beginSliderDrag();
    void endSliderDrag();
    // Typing the open password is no entry: the baseline takes it while nothing else changed.
    void openPasswordChanged();
    // The screen goes: both lists emptied, the baseline dropped.
    void clear();

    // Records, then queues the library and task save (or the active recipe id's) behind the earlier ones;
    // nothing is saved before the restore has read that part or without a store. A failure is shown.
    void recordAndSaveLibrary();
    void recordAndSaveActivePreset();
    // Done when every save of that kind queued so far has finished.
    QCoro::Task<void> whenLibrarySaved() const { return m_saves.whenLibrarySaved(); }
    QCoro::Task<void> whenActivePresetSaved() const { return m_saves.whenActivePresetSaved(); }
    QCoro::Task<void> whenRecipesSaved() const { return m_saves.whenRecipesSaved(); }
    // Done when every library, active-recipe and recipe save queued so far has finished.
    QCoro::Task<void> whenAllSaved() const;

    // A recipe save behind the earlier ones: `build` makes the list when its turn comes, `onSaved` takes
    // what was stored before the next one starts; a refused write raises.
    QCoro::Task<void> saveRecipes(std::function<data::SavedPresets()> build,
                                  std::function<void(const data::SavedPresets&)> onSaved);
    // Stores a whole workspace once the earlier saves have finished; `applyCommitted` runs before any later
    // save starts. Errors raise.
    QCoro::Task<void> commitWorkspace(std::shared_ptr<platform::PreferencesStore> store, data::WorkspaceBundle bundle,
                                      std::function<void()> applyCommitted);

    // Whether the undo (or redo) button can start a step now: nothing holds it back and there is one to take.
    bool canApplyStep(bool redo) const;
    // One undo or redo step of the whole workspace; nothing while held back or with an edit left open. A
    // failure leaves the workspace and both lists as they were and is shown.
    QCoro::Task<void> applyUndoRedo(bool redo);
    // The undo and redo buttons: the step runs without anybody waiting for it.
    void startUndoRedo(bool redo);
    // Control+Z and its kin: true when the key started (or was) a step.
    bool handleUndoRedoKey(const UndoRedoKeyContext& context);
    // The undo or redo button's tooltip in the UI language.
    QString buttonTooltip(bool redo) const;

Q_SIGNALS:
    // An entry was added or the lists were emptied.
    void entriesChanged();
    // An undo or redo step began or ended (the screen takes no input meanwhile).
    void undoRedoRunningChanged();
    // An undo or redo step's workspace is now the screen's.
    void stepReachedScreen();

private:
    // data::WorkspaceHistoryHost
    data::WorkspaceSnapshot captureWorkspaceSnapshot() const override { return m_inputs.captureSnapshot(); }
    bool isWorkspaceRestored() const override;
    bool isExporting() const override { return m_inputs.isExporting(); }
    void historyChanged() override { Q_EMIT entriesChanged(); }
    void applyWorkspaceSnapshot(const data::WorkspaceSnapshot& snapshot,
                                const data::DecodedWorkspaceSnapshot& decoded) override;

    QPointer<WorkspaceHistoryController> self() { return QPointer<WorkspaceHistoryController>(this); }
    bool alive(const QPointer<WorkspaceHistoryController>& guard) const;
    // An export, a recipe save, a step of its own, quitting or unreadable stored recipes hold a step back.
    bool isStepHeldBack() const;
    void setApplyingUndoRedo(bool applying);
    // Waits for the earlier library and active-recipe saves, then stores and applies the step `target`.
    QCoro::Task<void> storeAndApplyStep(data::WorkspaceSnapshot target, bool redo);
    void reportSaveFailure(QString prefix, std::exception_ptr error);

    WorkspaceHistoryInputs m_inputs;
    data::WorkspaceHistoryRecorder m_recorder;
    data::WorkspaceSaves m_saves;
    bool m_applyingUndoRedo = false;
};

} // namespace dorvalink::workspace

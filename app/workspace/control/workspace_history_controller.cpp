/*
 * Ties together a recorder holding the undo entries and the baseline, a queue of saves, and
 * callbacks into the screen. An edit is recorded first and its save queued after that. A step runs
 * from a button or key through applyUndoRedo to storeAndApplyStep, which waits for earlier saves,
 * commits the step's workspace and lets the commit put it on the screen. One flag, set for the
 * whole step, keeps a second step from starting meanwhile.
 */
#include "workspace/control/workspace_history_controller.h"

#include "common/errors.h"
#include "data/history_button_tooltip.h"
#include "data/workspace_snapshot.h"
#include "localization/language_tags.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"

namespace dorvalink::workspace {

namespace {

// Without a locale controller the tag falls back to Korean.
QString currentLanguageTag()
{
    const shell::LocaleController* controller = shell::localeControllerOf();
    return controller ? shell::localeTag(controller->locale()) : QStringLiteral("ko");
}

} // namespace

// The recorder gets this object as its host. m_inputs is declared before m_recorder and so is set
// first, which the host methods rely on, since they forward to it.
WorkspaceHistoryController::WorkspaceHistoryController(WorkspaceHistoryInputs inputs, QObject* parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_recorder(*this)
{
}

WorkspaceHistoryController::~WorkspaceHistoryController() = default;

bool WorkspaceHistoryController::isWorkspaceRestored() const
{
    return m_inputs.isLibraryRestored() && m_inputs.areRecipesRestored();
}

void WorkspaceHistoryController::applyWorkspaceSnapshot(const data::WorkspaceSnapshot& snapshot,
                                                        const data::DecodedWorkspaceSnapshot& decoded)
{
    m_inputs.applySnapshot(snapshot, decoded);
}

// Two separate conditions: the controller can still exist when its screen has gone.
bool WorkspaceHistoryController::alive(const QPointer<WorkspaceHistoryController>& guard) const
{
    return guard && m_inputs.isAlive();
}

void WorkspaceHistoryController::recordSnapshot()
{
    m_recorder.recordHistorySnapshot();
}

void WorkspaceHistoryController::resetBaseline()
{
    m_recorder.resetHistoryBaseline();
}

void WorkspaceHistoryController::beginSliderDrag()
{
    m_recorder.beginSliderDrag();
}

void WorkspaceHistoryController::endSliderDrag()
{
    m_recorder.endSliderDrag();
}

void WorkspaceHistoryController::openPasswordChanged()
{
    m_recorder.onOpenPasswordChanged();
}

void WorkspaceHistoryController::clear()
{
    m_recorder.clear();
}

void WorkspaceHistoryController::reportSaveFailure(QString prefix, std::exception_ptr error)
{
    if (m_inputs.isAlive())
        m_inputs.runDetached(m_inputs.showMessage(prefix + m_inputs.describeError(error)));
}

// Recording stands before the store test, so a missing store leaves out only the save.
void WorkspaceHistoryController::recordAndSaveLibrary()
{
    recordSnapshot();
    const std::shared_ptr<platform::PreferencesStore> store = m_inputs.store();
    if (!m_inputs.isLibraryRestored() || !store)
        return;
    // The failure callback runs later, from the queue, so it holds a guarded pointer instead of
    // `this`.
    m_saves.queueLibrarySave(store, m_inputs.library(), m_inputs.taskContactIds(),
                             [guard = self()](std::exception_ptr error) {
                                 if (guard)
                                     guard->reportSaveFailure(QStringLiteral("워터마크 저장 실패: "), error);
                             });
}

void WorkspaceHistoryController::recordAndSaveActivePreset()
{
    recordSnapshot();
    const std::shared_ptr<platform::PreferencesStore> store = m_inputs.store();
    if (!m_inputs.areRecipesRestored() || !store)
        return;
    m_saves.queueActivePresetSave(store, m_inputs.activeRecipeId(), [guard = self()](std::exception_ptr error) {
        if (guard)
            guard->reportSaveFailure(QString(), error);
    });
}

// Each wait is asked for only when the one before has ended, so a recipe save queued during the
// library wait is waited for as well.
QCoro::Task<void> WorkspaceHistoryController::whenAllSaved() const
{
    QCoro::Task<void> librarySaved = whenLibrarySaved();
    co_await std::move(librarySaved);
    QCoro::Task<void> activeSaved = whenActivePresetSaved();
    co_await std::move(activeSaved);
    QCoro::Task<void> recipesSaved = whenRecipesSaved();
    co_await std::move(recipesSaved);
}

QCoro::Task<void> WorkspaceHistoryController::saveRecipes(std::function<data::SavedPresets()> build,
                                                          std::function<void(const data::SavedPresets&)> onSaved)
{
    QCoro::Task<void> save = m_saves.saveRecipes(m_inputs.store(), std::move(build), std::move(onSaved));
    co_await std::move(save);
}

QCoro::Task<void> WorkspaceHistoryController::commitWorkspace(std::shared_ptr<platform::PreferencesStore> store,
                                                              data::WorkspaceBundle bundle,
                                                              std::function<void()> applyCommitted)
{
    QCoro::Task<void> commit = m_saves.commitWorkspace(std::move(store), std::move(bundle), std::move(applyCommitted));
    co_await std::move(commit);
}

bool WorkspaceHistoryController::isStepHeldBack() const
{
    return m_applyingUndoRedo || m_inputs.isSavingRecipes() || m_inputs.isExporting() || m_inputs.isQuitting()
           || !m_inputs.isRecipeStoreReadable();
}

// A slider drag or an open inline edit is not looked at here; applyUndoRedo tests those when the
// step starts.
bool WorkspaceHistoryController::canApplyStep(bool redo) const
{
    if (isStepHeldBack())
        return false;
    return redo ? !history().redoEntries().isEmpty() : !history().undoEntries().isEmpty();
}

void WorkspaceHistoryController::setApplyingUndoRedo(bool applying)
{
    m_applyingUndoRedo = applying;
    Q_EMIT undoRedoRunningChanged();
}

QCoro::Task<void> WorkspaceHistoryController::applyUndoRedo(bool redo)
{
    const QPointer<WorkspaceHistoryController> guard = self();
    if (isStepHeldBack() || isSliderDragging())
        co_return;
    // Open edits are committed before the target is read, because the commit can add an entry:
    // Control+Z with a changed row open first stores that text, then undoes it.
    if (!m_inputs.commitPendingEdits())
        co_return;
    // The step is only looked up here. The recorder is told of it in applyHistorySnapshot, after
    // the store has taken it, so a failed write leaves both lists as they were.
    const std::optional<data::WorkspaceSnapshot> target =
        redo ? data::peekRedoSnapshot(history()) : data::peekUndoSnapshot(history());
    if (!target)
        co_return;

    // No wait lies between the held-back test and this flag, so a second Control+Z cannot slip in;
    // it finds the flag set and returns.
    setApplyingUndoRedo(true);
    // C++ allows no co_await inside a catch handler, so the exception is carried out of it and
    // shown below. The flag stays set until that message is closed.
    std::exception_ptr failure;
    try {
        QCoro::Task<void> stored = storeAndApplyStep(*target, redo);
        co_await std::move(stored);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && alive(guard)) {
        QCoro::Task<void> shown = m_inputs.showMessage(m_inputs.describeError(failure));
        co_await std::move(shown);
    }
    if (alive(guard))
        setApplyingUndoRedo(false);
}

// `target` is taken by value, so the coroutine keeps its own copy across the waits.
QCoro::Task<void> WorkspaceHistoryController::storeAndApplyStep(data::WorkspaceSnapshot target, bool redo)
{
    const QPointer<WorkspaceHistoryController> guard = self();
    QCoro::Task<void> librarySaved = whenLibrarySaved();
    co_await std::move(librarySaved);
    QCoro::Task<void> activeSaved = whenActivePresetSaved();
    co_await std::move(activeSaved);
    if (!alive(guard))
        co_return;

    // Decoding comes before the commit, so a snapshot that fails to decode raises with nothing
    // written.
    const data::DecodedWorkspaceSnapshot decoded = data::decodeWorkspaceSnapshot(target);
    const std::shared_ptr<platform::PreferencesStore> store = m_inputs.store();
    // An edit without a store just goes unsaved, but a step raises, and applyUndoRedo shows the
    // error.
    if (!store)
        throw StateError(QStringLiteral("Preferences are not available."));
    // The step's workspace reaches the screen only once it is stored, before any later save starts.
    auto applyCommitted = [guard, target, decoded, redo] {
        // Captured by value and checked again, as this runs later, out of the save queue.
        if (!guard || !guard->alive(guard))
            return;
        guard->m_recorder.applyHistorySnapshot(target, decoded, redo);
        Q_EMIT guard->stepReachedScreen();
    };
    QCoro::Task<void> commit = m_saves.commitWorkspace(
        store, data::historyStepBundle(decoded, m_inputs.lastUsedSettings()), std::move(applyCommitted));
    co_await std::move(commit);
    if (!alive(guard))
        co_return;

    // The step's flag is still set, so the recording inside this call adds no entry; only the
    // active recipe id's save is queued.
    recordAndSaveActivePreset();
    m_inputs.stepApplied();
}

void WorkspaceHistoryController::startUndoRedo(bool redo)
{
    m_inputs.runDetached(applyUndoRedo(redo));
}

// True even if the step then finds nothing to undo or is held back, so the key goes no further.
bool WorkspaceHistoryController::handleUndoRedoKey(const UndoRedoKeyContext& context)
{
    const UndoRedoKeyAction action = decideUndoRedoKey(context, m_inputs.quickInputJustCommitted());
    if (action == UndoRedoKeyAction::ignore)
        return false;
    startUndoRedo(action == UndoRedoKeyAction::redo);
    return true;
}

QString WorkspaceHistoryController::buttonTooltip(bool redo) const
{
    return data::historyButtonTooltip(history(), redo, currentLanguageTag());
}

} // namespace dorvalink::workspace

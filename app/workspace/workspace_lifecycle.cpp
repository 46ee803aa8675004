// Construction, the listeners of the start sequence, disposal, the change notification and messages.

#include "workspace/workspace_screen_state.h"

#include "engine/fonts/system_font_scan.h"
#include "export/describe_error.h"
#include "localization/korean_translation.h"
#include "platform/json_file_preferences_store.h"
#include "platform/shared_preferences.h"
#include "workspace/control/backup_flow_controller.h"
#include "workspace/control/close_flow_controller.h"
#include "workspace/control/export_controller.h"
#include "workspace/control/font_controller.h"
#include "workspace/control/library_overlay_controller.h"
#include "workspace/control/output_folder_controller.h"
#include "workspace/control/preview_scheduler.h"
#include "workspace/control/preview_view_controller.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/control/release_check_controller.h"
#include "workspace/control/source_pdf_controller.h"
#include "workspace/control/task_controller.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/control/workspace_restore_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/preview/page_count_memo.h"
#include "workspace/services/workspace_screen_inputs.h"
#include "workspace/services/workspace_texts.h"

#include <QDir>
#include <QFileInfo>

namespace dorvalink::workspace {

namespace {

// Awaits a started task and then settles `ended`, however the task ends; its failure passes on.
QCoro::Task<void> settleWhenEnded(QCoro::Task<void> task, SharedPromise<void> ended)
{
    // The failure is held back so that the promise is resolved on both paths; if the exception
    // left at once, whoever waits on `ended` would wait forever.
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    ended.resolve();
    if (failure)
        std::rethrow_exception(failure);
}

// Takes over what comes from the services alone. The two questions about the screen's state are
// added by the constructor, since they need the screen.
ReleaseCheckInputs releaseCheckInputs(const WorkspaceServices& services)
{
    ReleaseCheckInputs inputs;
    inputs.openPreferences = services.openPreferences;
    inputs.installedApp = services.installedApp;
    inputs.statusQuery = services.releaseStatusQuery;
    inputs.now = services.now;
    inputs.launchDelay = services.releaseLaunchDelay;
    inputs.checkInterval = services.releaseCheckInterval;
    inputs.timers = services.timers;
    inputs.dialogs = services.dialogs;
    return inputs;
}

} // namespace

WorkspaceServices WorkspaceServices::forApplication()
{
    WorkspaceServices services;
    services.openPreferences = platform::sharedPreferences;
    // The font folders are looked up once, here, while the temporary folder is a function that is
    // asked again at each use.
    services.fontFolders = engine::systemFontFolders();
    services.temporaryFolder = [] { return QDir::tempPath(); };
    return services;
}

WorkspaceScreenState::WorkspaceScreenState(WorkspaceScreenInputs inputs, WorkspaceServices services, QObject* parent)
    : QObject(parent),
      m_inputs(std::make_unique<WorkspaceScreenInputs>(std::move(inputs))),
      m_services(std::make_unique<WorkspaceServices>(std::move(services))),
      m_document(std::make_unique<WorkspaceDocument>()),
      m_pageCounts(std::make_shared<PageCountMemo>()),
      m_restore(std::make_unique<WorkspaceRestoreController>())
{
    // Services the caller left unset get working defaults before any controller is built, because
    // the inputs below take their values from *m_services as they are made. A default set further
    // down would not reach a controller that already holds its copy.
    if (!m_services->openPreferences)
        m_services->openPreferences = platform::sharedPreferences;
    if (!m_services->temporaryFolder)
        m_services->temporaryFolder = [] { return QDir::tempPath(); };
    if (!m_services->stampOutput)
        m_services->stampOutput = exporting::stampOutputWithEngine;
    if (!m_services->preferencesFolder)
        m_services->preferencesFolder = [] {
            return QFileInfo(platform::JsonFilePreferencesStore::defaultFilePath()).absolutePath();
        };
    // The inputs are functions that read other members when called, and some of those members are
    // built further down: the export inputs, for example, reach m_outputFolder and
    // m_recipeController, which are still null at that point. A controller must therefore not call
    // such a function from its own constructor, and a new one has to be placed with this order in
    // mind.
    m_task = std::make_unique<TaskController>(taskControllerInputs());
    forwardTaskNotifications();
    m_closeFlow = std::make_unique<CloseFlowController>(closeFlowInputs());
    // The signals in the list have the same signature, so one loop variable can hold a pointer to
    // either of them.
    for (const auto notification : {&CloseFlowController::closingChanged, &CloseFlowController::quittingChanged})
        connect(m_closeFlow.get(), notification, this, [this] { rebuild(WorkspaceConcern::screen); });
    m_history = std::make_unique<WorkspaceHistoryController>(historyInputs());
    connect(m_history.get(), &WorkspaceHistoryController::entriesChanged, this,
            [this] { rebuild(WorkspaceConcern::history); });
    // Undo and redo can change any part of the screen, so every concern is rebuilt and not just
    // the history.
    for (const auto notification :
         {&WorkspaceHistoryController::undoRedoRunningChanged, &WorkspaceHistoryController::stepReachedScreen})
        connect(m_history.get(), notification, this, [this] { rebuild(allWorkspaceConcerns()); });
    m_fonts = std::make_unique<FontController>();
    m_exportController = std::make_unique<ExportController>(exportControllerInputs());
    forwardExportNotifications();
    m_backupFlows = std::make_unique<BackupFlowController>(backupFlowInputs());
    connect(m_backupFlows.get(), &BackupFlowController::runningChanged, this, [this] { rebuild(WorkspaceConcern::screen); });
    m_outputFolder = std::make_unique<OutputFolderController>(*m_document, outputFolderInputs());
    connect(m_outputFolder.get(), &OutputFolderController::pickerOpenChanged, this,
            [this] { rebuild(WorkspaceConcern::screen); });
    m_previewScheduler = std::make_unique<PreviewScheduler>(previewSchedulerInputs());
    m_sourcePdfs = std::make_unique<SourcePdfController>(sourcePdfInputs());
    forwardSourceNotifications();
    m_previewView = std::make_unique<PreviewViewController>(*m_document);
    // A new column count or row height asks for a refresh after the current event (the grid lays out).
    connect(m_previewView.get(), &PreviewViewController::gridLayoutChanged, this, [this] {
        // A zero delay runs the refresh on a later pass of the event loop. The screen is the
        // timer's context, so the call is dropped if the screen is destroyed first.
        QTimer::singleShot(0, this, [state = self()] {
            if (mounted(state))
                state->previewScheduler().refresh();
        });
    });

    ReleaseCheckInputs releaseInputs = releaseCheckInputs(*m_services);
    releaseInputs.screenAllowsAutomaticCheck = [this] { return screenAllowsAutomaticReleaseCheck(); };
    releaseInputs.screenAllowsAppInformation = [this] { return canOpenAppInformation(); };
    m_releaseCheck = std::make_unique<ReleaseCheckController>(std::move(releaseInputs));
    for (const auto notification : {&ReleaseCheckController::versionTextChanged,
                                    &ReleaseCheckController::releaseFlagChanged,
                                    &ReleaseCheckController::appInformationOpenChanged})
        connect(m_releaseCheck.get(), notification, this, [this] { rebuild(WorkspaceConcern::screen); });

    m_recipeController = std::make_unique<RecipeController>(*m_document, recipeControllerInputs());
    forwardRecipeNotifications();
    // Both are passed as functions, so the restore state and the panel's inputs are obtained when
    // the overlay asks and not during construction.
    m_libraryOverlay = std::make_unique<LibraryOverlayController>(LibraryOverlayInputs{
        [this] { return m_restore->isLibraryRestored(); }, [this] { return libraryPanelInputs(); }});
    connect(m_libraryOverlay.get(), &LibraryOverlayController::openChanged, this,
            [this] { rebuild(WorkspaceConcern::screen | WorkspaceConcern::library); });
}

void WorkspaceScreenState::forwardRecipeNotifications()
{
    // One lambda serves every signal that touches the recipe panel alone; each connection keeps
    // its own copy. The recipe controller must exist by now, so the constructor calls this right
    // after creating it.
    const auto recipeConcern = [this] { rebuild(WorkspaceConcern::recipe); };
    const RecipeBook* const book = &m_document->recipeBook();
    connect(book, &RecipeBook::recipesChanged, this, recipeConcern);
    connect(book, &RecipeBook::activeRecipeChanged, this, recipeConcern);
    connect(book, &RecipeBook::lastUsedSettingsChanged, this, recipeConcern);
    connect(m_document.get(), &WorkspaceDocument::outputFolderChanged, this, [this] { rebuild(WorkspaceConcern::exporting); });
    connect(m_document.get(), &WorkspaceDocument::readOnlyChanged, this, [this] { rebuild(WorkspaceConcern::screen); });
    RecipeController* const recipes = m_recipeController.get();
    connect(recipes, &RecipeController::storeStateChanged, this, recipeConcern);
    connect(recipes, &RecipeController::advancedSettingsToggled, this, recipeConcern);
    connect(recipes, &RecipeController::recipeEdited, this, recipeConcern);
    connect(recipes, &RecipeController::savingChanged, this,
            [this] { rebuild(WorkspaceConcern::recipe | WorkspaceConcern::history); });
}

WorkspaceScreenState::~WorkspaceScreenState()
{
    // Members are destroyed only after this body, so dispose() can still reach every controller.
    // If dispose() has already run, the call does nothing.
    dispose();
}

void WorkspaceScreenState::start()
{
    // dispose() does not reset m_started, so a screen starts once at most and cannot be started
    // again after it was disposed.
    if (m_started)
        return;
    m_started = true;
    // Set before the steps below, because rebuild() and showMessageDialog() do nothing while it is
    // false and a notification from one of those steps would be lost.
    m_mounted = true;

    installListeners();

    m_document->sources().append(m_inputs->initialSourcePdfs);
    m_sourcePdfs->keepSelectionListed();
    if (!m_document->sources().isEmpty()) {
        // The first change report waits for the event loop, so the rest of start() has run by
        // then. dispose() may come in between, hence the test of m_mounted.
        QTimer::singleShot(0, this, [this] {
            if (m_mounted)
                onWorkspaceChanged();
        });
    }

    // The window gets a plain pointer to the screen, which dispose() has to take back under the
    // same condition.
    if (m_services->window)
        m_services->window->addListener(this);
    m_closeFlow->interceptClose(true);

    // The promise from beginScan() is resolved when the scan ends, even by a failure, so code
    // waiting for the fonts always goes on. The failure then reaches startDetached, which shows
    // it. The restore below is paired with its own promise in the same way.
    startDetached(settleWhenEnded(runFontScan(), m_fonts->beginScan()));

    startDetached(settleWhenEnded(restoreWorkspaceOnStart(), m_restore->begin()));
    m_releaseCheck->start();
}

QCoro::Task<void> WorkspaceScreenState::settlePendingWrites()
{
    const QPointer<WorkspaceScreenState> state = self();
    // The backup flow is awaited before the saves, since it may queue more of them while it runs.
    // Asking for the saves first could miss those.
    const SharedPromise<void> backupEnded = m_backupFlows->flowEnded();
    co_await backupEnded;
    // The screen may have been destroyed during the wait, so the guard is tested before m_history
    // is used.
    if (!state)
        co_return;
    // Saves queued before or by the backup flow (an import's commit) finish as well.
    QCoro::Task<void> saved = m_history->whenAllSaved();
    co_await std::move(saved);
}

void WorkspaceScreenState::dispose()
{
    // False before start() and after the first dispose(), so an explicit call followed by the
    // destructor's cleans up once, and a screen that never started has nothing to undo.
    if (!m_mounted)
        return;
    m_exportController->requestStop();
    m_releaseCheck->dispose();
    m_history->clear();
    if (m_services->window)
        m_services->window->removeListener(this);
    // Undoes the interception from start(), so the window is no longer held by a close flow whose
    // screen is going away.
    m_closeFlow->interceptClose(false);
    removeListeners();
    m_previewScheduler->stop();
    // This falls last, so a notification raised by the steps above still passes through rebuild().
    // From here on the controllers' isAlive functions answer false and window events are ignored.
    m_mounted = false;
}

void WorkspaceScreenState::installListeners()
{
    // The connections are stored so that dispose() can cut them while the screen object still
    // lives. Left to Qt, they would last until the screen or the sender is destroyed, and typing
    // or scrolling would still reach a disposed screen.
    m_listenerConnections = {
        connect(&m_recipeController->openPasswordField(), &TextFieldModel::changed, this,
                [this] { onOpenPasswordChanged(); }),
        connect(&m_task->quickInput(), &TextFieldModel::changed, this, [this] { onQuickInputChanged(); }),
        connect(&m_task->quickInputFocus(), &FocusNodeModel::focusChanged, this,
                [this](bool hasFocus) { onQuickInputFocusChanged(hasFocus); }),
        connect(&m_previewView->gridScroll(), &ScrollModel::scrolled, this, [this] { m_previewScheduler->refresh(); }),
    };
}

void WorkspaceScreenState::removeListeners()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_listenerConnections))
        disconnect(connection);
    m_listenerConnections.clear();
}

void WorkspaceScreenState::onOpenPasswordChanged()
{
    m_history->openPasswordChanged();
}

void WorkspaceScreenState::onQuickInputChanged()
{
    // Text can also be set by code. Only a change made while the field has the focus counts as
    // typing for the preview scheduler.
    if (!m_task->quickInputFocus().hasFocus())
        return;
    m_previewScheduler->typed();
}

void WorkspaceScreenState::onQuickInputFocusChanged(bool hasFocus)
{
    if (hasFocus)
        return;
    m_previewScheduler->typingLeft();
}

void WorkspaceScreenState::onWindowEvent(const QString& eventName)
{
    if (!m_mounted)
        return;
    // A close event becomes a request to the close flow, which intercepts closing since start().
    // Focus and restore both mean the user is back at the window, and ask for a release check.
    // Other event names are ignored.
    if (eventName == QLatin1String(shell::kWindowEventClose))
        m_closeFlow->requestClose();
    else if (eventName == QLatin1String(shell::kWindowEventFocus) || eventName == QLatin1String(shell::kWindowEventRestore))
        m_releaseCheck->requestAutomaticCheck();
}

bool WorkspaceScreenState::screenAllowsAutomaticReleaseCheck() const
{
    // The function may be unset, which counts as no recovery pending; it is tested first so that
    // an empty one is never called.
    const bool recoveryPending = m_inputs->isPasswordRecoveryPending && m_inputs->isPasswordRecoveryPending();
    // One busy condition is enough to refuse: with a folder picker open the answer is false even
    // if no export or backup is running.
    return m_mounted && !m_closeFlow->isQuitting() && !m_exportController->isRunning()
           && !m_outputFolder->isPickerOpen() && !m_backupFlows->isRunning() && !recoveryPending && isRouteCurrent();
}

void WorkspaceScreenState::setRouteCurrentCheck(std::function<bool()> isRouteCurrent)
{
    m_isRouteCurrent = std::move(isRouteCurrent);
}

void WorkspaceScreenState::rebuild(WorkspaceConcerns concerns)
{
    // A change reported before start() or after dispose() is dropped and not kept for later.
    if (!m_mounted)
        return;
    // The overlay catches up with the library before the signal goes out, so receivers that look
    // at it find the current state.
    if (concerns.testFlag(WorkspaceConcern::library))
        m_libraryOverlay->followLibrary();
    Q_EMIT changed(concerns);
}

QString WorkspaceScreenState::describeError(const std::exception_ptr& error) const
{
    return exporting::describeError(error);
}

QCoro::Task<void> WorkspaceScreenState::showMessageDialog(QString text)
{
    // Without a dialogs service, or once the screen is disposed, the message is dropped and the
    // task ends normally, so callers must not take its end as proof that the user saw anything.
    if (!m_mounted || !m_services->dialogs)
        co_return;
    // The local shared pointer keeps the dialogs object alive during the wait, even if the screen
    // and its services are destroyed meanwhile.
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_services->dialogs;
    QCoro::Task<void> shown = dialogs->showMessage(shell::translateForState(text));
    co_await std::move(shown);
}

bool WorkspaceScreenState::ensureWritable()
{
    if (!m_document->isReadOnly())
        return true;
    // The message runs detached, so the caller gets false at once and need not show a message of
    // its own.
    startDetached(showMessageDialog(readOnlyWorkspaceMessage()));
    return false;
}

void WorkspaceScreenState::startDetached(QCoro::Task<void> task)
{
    // The lambda captures nothing on purpose: parameters are moved into the coroutine's frame,
    // while captures would stay in the temporary lambda object, which is gone after this statement
    // although the task may still be suspended.
    [](QCoro::Task<void> task, QPointer<WorkspaceScreenState> state) -> QCoro::Task<void> {
        std::exception_ptr error;
        try {
            co_await std::move(task);
        } catch (...) {
            // Stored and handled after the block, since showing the message needs a co_await,
            // which a catch block cannot contain.
            error = std::current_exception();
        }
        // An error that arrives when the screen is no longer mounted is dropped, as there is no
        // place left to show it.
        if (!error || !mounted(state))
            co_return;
        QCoro::Task<void> shown = state->showMessageDialog(state->describeError(error));
        co_await std::move(shown);
    }(std::move(task), self());
}

} // namespace dorvalink::workspace

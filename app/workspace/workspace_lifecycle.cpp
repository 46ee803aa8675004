// Construction, the listeners of the start sequence, disposal, the change notification and messages.

#include "workspace/workspace_screen_state.h"

#include "engine/fonts/system_font_scan.h"
#include "export/describe_error.h"
#include "localization/korean_translation.h"
#include "platform/json_file_preferences_store.h"
#include "platform/shared_preferences.h"
#include "workspace/control/font_controller.h"
#include "workspace/control/preview_view_controller.h"
#include "workspace/control/release_check_controller.h"
#include "workspace/control/preview_scheduler.h"
#include "workspace/services/workspace_texts.h"

#include <QDir>
#include <QFileInfo>

namespace dorvalink::workspace {

class WorkspaceScreenState::HistoryHost : public data::WorkspaceHistoryHost {
public:
    explicit HistoryHost(WorkspaceScreenState& state) : m_state(state) {}

    data::WorkspaceSnapshot captureWorkspaceSnapshot() const override { return m_state.captureWorkspaceSnapshot(); }
    bool isWorkspaceRestored() const override { return m_state.isLibraryRestored && m_state.areRecipesRestored; }
    bool isApplyingUndoRedo() const override { return m_state.isApplyingUndoRedo; }
    bool isExporting() const override { return m_state.exportController().isRunning(); }
    void historyChanged() override { m_state.rebuild(WorkspaceConcern::history); }
    void applyWorkspaceSnapshot(const data::WorkspaceSnapshot& snapshot,
                                const data::DecodedWorkspaceSnapshot& decoded) override
    {
        m_state.applyWorkspaceSnapshot(snapshot, decoded);
    }

private:
    WorkspaceScreenState& m_state;
};

namespace {

// Awaits a started task and then settles `ended`, however the task ends; its failure passes on.
QCoro::Task<void> settleWhenEnded(QCoro::Task<void> task, SharedPromise<void> ended)
{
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
    services.fontFolders = engine::systemFontFolders();
    services.temporaryFolder = [] { return QDir::tempPath(); };
    return services;
}

WorkspaceScreenState::WorkspaceScreenState(WorkspaceScreenInputs inputs, WorkspaceServices services, QObject* parent)
    : QObject(parent),
      m_inputs(std::move(inputs)),
      m_services(std::move(services)),
      m_historyHost(std::make_unique<HistoryHost>(*this)),
      m_historyRecorder(*m_historyHost)
{
    if (!m_services.openPreferences)
        m_services.openPreferences = platform::sharedPreferences;
    if (!m_services.temporaryFolder)
        m_services.temporaryFolder = [] { return QDir::tempPath(); };
    if (!m_services.stampOutput)
        m_services.stampOutput = exporting::stampOutputWithEngine;
    if (!m_services.preferencesFolder)
        m_services.preferencesFolder = [] {
            return QFileInfo(platform::JsonFilePreferencesStore::defaultFilePath()).absolutePath();
        };
    m_fonts = std::make_unique<FontController>();
    m_exportController = std::make_unique<ExportController>(exportControllerInputs());
    forwardExportNotifications();
    m_backupFlows = std::make_unique<BackupFlowController>(backupFlowInputs());
    connect(m_backupFlows.get(), &BackupFlowController::runningChanged, this, [this] { rebuild(WorkspaceConcern::screen); });
    // Until the start sequence replaces it.
    workspaceRestore.resolve();
    m_previewScheduler = std::make_unique<PreviewScheduler>(previewSchedulerInputs());
    m_previewView = std::make_unique<PreviewViewController>();
    // A new column count or row height asks for a refresh after the current event (the grid lays out).
    connect(m_previewView.get(), &PreviewViewController::gridLayoutChanged, this, [this] {
        QTimer::singleShot(0, this, [state = self()] {
            if (mounted(state))
                state->previewScheduler().refresh();
        });
    });

    ReleaseCheckInputs releaseInputs = releaseCheckInputs(m_services);
    releaseInputs.screenAllowsAutomaticCheck = [this] { return screenAllowsAutomaticReleaseCheck(); };
    releaseInputs.screenAllowsAppInformation = [this] { return canOpenAppInformation(); };
    m_releaseCheck = std::make_unique<ReleaseCheckController>(std::move(releaseInputs));
    for (const auto notification : {&ReleaseCheckController::versionTextChanged,
                                    &ReleaseCheckController::releaseFlagChanged,
                                    &ReleaseCheckController::appInformationOpenChanged})
        connect(m_releaseCheck.get(), notification, this, [this] { rebuild(WorkspaceConcern::screen); });

    bindOpenPasswordField();
}

void WorkspaceScreenState::bindOpenPasswordField()
{
    connect(&openPasswordController, &TextFieldModel::changed, &m_document,
            [this] { m_document.setOpenPassword(openPasswordController.text()); });
    connect(&m_document, &WorkspaceDocument::openPasswordChanged, &openPasswordController,
            [this](const QString& password) {
                if (openPasswordController.text() != password)
                    openPasswordController.setText(password);
            });
}

WorkspaceScreenState::~WorkspaceScreenState()
{
    dispose();
}

void WorkspaceScreenState::start()
{
    if (m_started)
        return;
    m_started = true;
    m_mounted = true;

    installListeners();

    sourcePdfPaths.append(m_inputs.initialSourcePdfs);
    selectedPdfPath = sourcePdfPaths.isEmpty() ? std::nullopt : std::optional(sourcePdfPaths.first());
    if (!sourcePdfPaths.isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            if (m_mounted)
                onWorkspaceChanged();
        });
    }

    if (m_services.window)
        m_services.window->addListener(this);
    setWindowPreventClose(true);

    startDetached(settleWhenEnded(runFontScan(), m_fonts->beginScan()));

    workspaceRestore = SharedPromise<void>();
    startDetached(settleWhenEnded(restoreWorkspaceOnStart(), workspaceRestore));
    m_releaseCheck->start();
}

QCoro::Task<void> WorkspaceScreenState::pendingSaves() const
{
    QCoro::Task<void> librarySaved = pendingLibrarySave();
    co_await std::move(librarySaved);
    QCoro::Task<void> activeSaved = pendingActiveRecipeSave();
    co_await std::move(activeSaved);
    QCoro::Task<void> recipesSaved = pendingRecipeSave();
    co_await std::move(recipesSaved);
}

QCoro::Task<void> WorkspaceScreenState::settlePendingWrites()
{
    const QPointer<WorkspaceScreenState> state = self();
    const SharedPromise<void> backupEnded = m_backupFlows->flowEnded();
    co_await backupEnded;
    if (!state)
        co_return;
    // Saves queued before or by the backup flow (an import's commit) finish as well.
    QCoro::Task<void> saved = pendingSaves();
    co_await std::move(saved);
}

void WorkspaceScreenState::dispose()
{
    if (!m_mounted)
        return;
    m_exportController->requestStop();
    m_releaseCheck->dispose();
    m_historyRecorder.clear();
    if (m_services.window)
        m_services.window->removeListener(this);
    setWindowPreventClose(false);
    removeListeners();
    m_previewScheduler->stop();
    m_mounted = false;
}

void WorkspaceScreenState::installListeners()
{
    m_listenerConnections = {
        connect(&taskEditFocus, &FocusNodeModel::focusChanged, this,
                [this](bool hasFocus) { onTaskEditFocusChanged(hasFocus); }),
        connect(&taskEditController, &TextFieldModel::changed, this, [this] { onTaskEditTextChanged(); }),
        connect(&openPasswordController, &TextFieldModel::changed, this, [this] { onOpenPasswordChanged(); }),
        connect(&quickInputController, &TextFieldModel::changed, this, [this] { onQuickInputChanged(); }),
        connect(&quickInputFocus, &FocusNodeModel::focusChanged, this,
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
    m_historyRecorder.onOpenPasswordChanged();
}

void WorkspaceScreenState::onQuickInputChanged()
{
    if (!quickInputFocus.hasFocus())
        return;
    m_previewScheduler->typed();
}

void WorkspaceScreenState::onQuickInputFocusChanged(bool hasFocus)
{
    if (hasFocus)
        return;
    m_previewScheduler->typingLeft();
}

void WorkspaceScreenState::onTaskEditFocusChanged(bool hasFocus)
{
    if (hasFocus) {
        taskEditHadFocus = true;
        return;
    }
    if (!taskEditHadFocus || !editingTaskContactId)
        return;
    taskEditHadFocus = false;
    taskEditCommitPending = true;
    queueTaskEditCommit();
}

void WorkspaceScreenState::onTaskEditTextChanged()
{
    // A commit that waited for an input method's composition goes on once the text changes again.
    if (taskEditCommitPending)
        queueTaskEditCommit();
}

void WorkspaceScreenState::queueTaskEditCommit()
{
    QTimer::singleShot(0, this, [this] { runQueuedTaskEditCommit(); });
}

void WorkspaceScreenState::runQueuedTaskEditCommit()
{
    if (!m_mounted || !taskEditCommitPending || taskEditFocus.hasFocus() || !editingTaskContactId)
        return;
    if (taskEditController.isComposing())
        return;
    taskEditCommitPending = false;
    commitEditorText(false);
}

void WorkspaceScreenState::setWindowPreventClose(bool enabled)
{
    if (m_services.window)
        m_services.window->setPreventClose(enabled);
}

void WorkspaceScreenState::onWindowEvent(const QString& eventName)
{
    if (!m_mounted)
        return;
    if (eventName == QLatin1String(shell::kWindowEventClose))
        onWindowCloseRequested();
    else if (eventName == QLatin1String(shell::kWindowEventFocus) || eventName == QLatin1String(shell::kWindowEventRestore))
        m_releaseCheck->requestAutomaticCheck();
}

void WorkspaceScreenState::setLibraryOverlayOpen(bool open)
{
    if (open == isLibraryOpen)
        return;
    rebuild(WorkspaceConcern::screen | WorkspaceConcern::library, [&] { isLibraryOpen = open; });
}

bool WorkspaceScreenState::screenAllowsAutomaticReleaseCheck() const
{
    const bool recoveryPending = m_inputs.isPasswordRecoveryPending && m_inputs.isPasswordRecoveryPending();
    return m_mounted && !isQuitting && !m_exportController->isRunning() && !isFolderPickerOpen
           && !m_backupFlows->isRunning() && !recoveryPending && isRouteCurrent();
}

void WorkspaceScreenState::rebuild(WorkspaceConcerns concerns)
{
    if (m_mounted)
        Q_EMIT changed(concerns);
}

QString WorkspaceScreenState::describeError(const std::exception_ptr& error) const
{
    return exporting::describeError(error);
}

QCoro::Task<void> WorkspaceScreenState::showMessageDialog(QString text)
{
    if (!m_mounted || !m_services.dialogs)
        co_return;
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_services.dialogs;
    QCoro::Task<void> shown = dialogs->showMessage(shell::translateForState(text));
    co_await std::move(shown);
}

bool WorkspaceScreenState::ensureWritable()
{
    if (!isWorkspaceReadOnly)
        return true;
    startDetached(showMessageDialog(readOnlyWorkspaceMessage()));
    return false;
}

void WorkspaceScreenState::startDetached(QCoro::Task<void> task)
{
    [](QCoro::Task<void> task, QPointer<WorkspaceScreenState> state) -> QCoro::Task<void> {
        std::exception_ptr error;
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        if (!error || !mounted(state))
            co_return;
        QCoro::Task<void> shown = state->showMessageDialog(state->describeError(error));
        co_await std::move(shown);
    }(std::move(task), self());
}

} // namespace dorvalink::workspace

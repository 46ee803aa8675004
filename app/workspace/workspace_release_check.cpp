// The installed version and the release check: the service the screen owns, its launch and periodic
// timers, the automatic passes, the update flag and the app information dialog.

#include "common/app_version.h"
#include "workspace/workspace_screen_state.h"

namespace dorvalink::workspace {

// Keeps availableRelease, the update flag, in step with the release check service. The automatic
// passes and the dialog wait on releaseServiceReady before they use the service. The timers start
// passes that set or clear the flag from the check's result; the dialog's onChecked callback has
// refreshUpdateNoticeFlag derive it again from the service's last result. A coroutine that waits
// takes a guard first and asks it before touching the screen again, since the screen may have gone
// meanwhile.
QCoro::Task<void> WorkspaceScreenState::loadVersionCode()
{
    const PackageInfo package = installedPackageInfo();
    if (m_mounted)
        appVersionText = package.version + QLatin1Char('+') + package.buildNumber;
    co_return;
}

QCoro::Task<void> WorkspaceScreenState::createReleaseCheckService()
{
    try {
        std::shared_ptr<platform::PreferencesStore> store = m_services.openPreferences();
        if (!store)
            co_return;
        const WorkspaceServices& services = m_services;
        std::shared_ptr<account::ReleaseCheckService> service = account::ReleaseCheckService::create(
            std::move(store), services.installedApp(), services.releaseStatusQuery,
            [now = services.now] { return now().toUTC(); });
        // An unmounted screen never stores the service, so disposeReleaseCheckService could not
        // reach it; it is disposed here instead.
        if (!m_mounted) {
            service->dispose();
            co_return;
        }
        rebuild(WorkspaceConcern::screen, [&] { releaseCheckService = std::move(service); });
    } catch (...) {
        // Without a service the automatic passes do nothing and the dialog says it cannot open.
    }
}

void WorkspaceScreenState::armReleaseCheckTimers()
{
    // The launch timer doubles as the mark that both timers are armed: a second call changes
    // nothing.
    if (!m_mounted || releaseLaunchTimer)
        return;
    releaseLaunchTimer = std::make_unique<QTimer>();
    releaseLaunchTimer->setSingleShot(true);
    connect(releaseLaunchTimer.get(), &QTimer::timeout, this, [this] {
        releaseTimersStarted = true;
        startDetached(runAutomaticReleaseCheck(true));
    });
    releaseLaunchTimer->start(m_services.releaseLaunchDelay);
    releasePeriodicTimer = std::make_unique<QTimer>();
    connect(releasePeriodicTimer.get(), &QTimer::timeout, this, [this] { startDetached(runAutomaticReleaseCheck(false)); });
    releasePeriodicTimer->start(m_services.releaseCheckInterval);
}

QCoro::Task<void> WorkspaceScreenState::runAutomaticReleaseCheck(bool launch)
{
    if (!canRunAutomaticUpdateCheck())
        co_return;
    const QPointer<WorkspaceScreenState> state = self();
    const SharedPromise<void> serviceReady = releaseServiceReady;
    co_await serviceReady;
    // The conditions are asked again because they may have changed during the wait. The service is
    // still null when its creation failed.
    if (!state || !state->canRunAutomaticUpdateCheck() || !state->releaseCheckService)
        co_return;
    const std::shared_ptr<account::ReleaseCheckService> service = releaseCheckService;
    // Starts as unavailable, so a check that throws clears the flag below.
    account::ReleaseCheckResult result{account::UpdateStatus::unavailable};
    try {
        // A periodic pass asks as a launch does while isFirstReleaseCheck is set. That is cleared
        // only after a check has returned, so one that threw leaves it as it was.
        QCoro::Task<account::ReleaseCheckResult> checking = service->requestAutomaticCheck(launch || isFirstReleaseCheck);
        result = co_await std::move(checking);
        if (state)
            isFirstReleaseCheck = false;
    } catch (...) {
    }
    if (!mounted(state))
        co_return;
    // A suppressed check leaves the flag alone when the service's last result was `available`;
    // otherwise it clears the flag as an unavailable one does.
    const bool keepFlag = result.status == account::UpdateStatus::suppressed && service->lastResult()
                          && service->lastResult()->status == account::UpdateStatus::available;
    if (keepFlag)
        co_return;
    rebuild(WorkspaceConcern::screen, [&] {
        availableRelease = result.status == account::UpdateStatus::available ? std::optional(result) : std::nullopt;
    });
}

QCoro::Task<void> WorkspaceScreenState::refreshUpdateNoticeFlag()
{
    const QPointer<WorkspaceScreenState> state = self();
    const std::shared_ptr<account::ReleaseCheckService> service = releaseCheckService;
    if (!service)
        co_return;
    const std::optional<account::ReleaseCheckResult> taken = service->lastResult();
    // The generation is read with the result and compared after the wait: taken at 4 and found at
    // 5, the answer belongs to an older result and the flag is left alone.
    const int takenGeneration = service->lastResultGeneration();
    bool due = false;
    if (taken) {
        try {
            QCoro::Task<bool> asking = service->isUpdateNoticeDue(*taken);
            due = co_await std::move(asking);
        } catch (...) {
            due = false;
        }
    }
    if (!mounted(state) || service->lastResultGeneration() != takenGeneration)
        co_return;
    rebuild(WorkspaceConcern::screen, [&] { availableRelease = due ? taken : std::nullopt; });
}

void WorkspaceScreenState::disposeReleaseCheckService()
{
    if (releaseCheckService)
        releaseCheckService->dispose();
}

QCoro::Task<void> WorkspaceScreenState::openAppInformationDialog()
{
    if (m_exportController->isRunning() || m_backupFlows->isRunning() || isAppInfoDialogOpen)
        co_return;
    const QPointer<WorkspaceScreenState> state = self();
    const SharedPromise<void> serviceReady = releaseServiceReady;
    co_await serviceReady;
    // Another request may have waited for the service too and opened the dialog meanwhile.
    if (!mounted(state) || m_exportController->isRunning() || m_backupFlows->isRunning() || isAppInfoDialogOpen)
        co_return;
    if (!releaseCheckService) {
        QCoro::Task<void> shown =
            showMessageDialog(QStringLiteral("앱 정보를 불러오지 못했습니다. 잠시 후 다시 시도해주세요."));
        co_await std::move(shown);
        co_return;
    }
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_services.dialogs;
    if (!dialogs)
        co_return;
    rebuild(WorkspaceConcern::screen, [this] { isAppInfoDialogOpen = true; });
    // Holds the guard, not the bare screen pointer: the dialog may report a check after the screen
    // has gone.
    std::function<void()> onChecked = [state] {
        if (mounted(state))
            state->startDetached(state->refreshUpdateNoticeFlag());
    };
    std::exception_ptr failure;
    try {
        QCoro::Task<void> shown = dialogs->showAppInformation(releaseCheckService, std::move(onChecked));
        co_await std::move(shown);
    } catch (...) {
        // Kept until the flag is reset; thrown on from here, it would leave isAppInfoDialogOpen
        // set and later requests would return at once.
        failure = std::current_exception();
    }
    // Asks only whether the object exists: the flag is reset on an unmounted screen too, though
    // rebuild then tells no panel.
    if (state)
        rebuild(WorkspaceConcern::screen, [this] { isAppInfoDialogOpen = false; });
    if (failure)
        std::rethrow_exception(failure);
}

bool WorkspaceScreenState::hasAvailableRelease() const
{
    return availableRelease.has_value();
}

} // namespace dorvalink::workspace

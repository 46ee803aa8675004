/*
 * Drives release checks from two timers and outside requests, and keeps the resulting update flag.
 * `start` must come first, because it creates the service and arms the timers, and automatic
 * passes stay blocked until the launch timer fires. Automatic passes and the dialog's check
 * callback both end in `setAvailableRelease`, which signals changes. Work that resumes after an
 * await checks that the controller still exists before touching it, and `m_running` keeps a
 * disposed controller from changing its flag.
 */
#include "workspace/control/release_check_controller.h"

#include "common/app_version.h"
#include "localization/korean_translation.h"
#include "workspace/services/workspace_dialogs.h"

#include <QPointer>

#include <exception>

namespace dorvalink::workspace {

ReleaseCheckController::ReleaseCheckController(ReleaseCheckInputs inputs, QObject* parent)
    : QObject(parent),
      m_inputs(std::move(inputs)),
      m_launchTimer(m_inputs.timers(TimerKind::singleShot)),
      m_periodicTimer(m_inputs.timers(TimerKind::repeating))
{
    // The flag is set before the pass runs; otherwise `canRunAutomaticCheck` would refuse the
    // launch pass itself. With the default times the launch pass comes at 5 s and the first
    // periodic one at 60 s; a periodic tick that came earlier would be dropped.
    m_launchTimer->onTimeout = [this] {
        m_timersStarted = true;
        runAutomaticCheck(true);
    };
    m_periodicTimer->onTimeout = [this] { runAutomaticCheck(false); };
}

ReleaseCheckController::~ReleaseCheckController()
{
    dispose();
}

// `m_started` is never reset, so a call after `dispose` does not revive the controller.
void ReleaseCheckController::start()
{
    if (m_started)
        return;
    m_started = true;
    m_running = true;
    const PackageInfo package = installedPackageInfo();
    m_versionText = package.version + QLatin1Char('+') + package.buildNumber;
    Q_EMIT versionTextChanged();
    m_service = createService();
    m_launchTimer->start(m_inputs.launchDelay);
    m_periodicTimer->start(m_inputs.checkInterval);
}

std::shared_ptr<account::ReleaseCheckService> ReleaseCheckController::createService() const
{
    try {
        std::shared_ptr<platform::PreferencesStore> store = m_inputs.openPreferences();
        if (!store)
            return nullptr;
        // The clock callback holds its own copy of `now`, so the service can call it without
        // reaching back into this controller.
        return account::ReleaseCheckService::create(std::move(store), m_inputs.installedApp(), m_inputs.statusQuery,
                                                    [now = m_inputs.now] { return now().toUTC(); });
    } catch (...) {
        // Without a service the automatic passes do nothing and the dialog says it cannot open.
        return nullptr;
    }
}

void ReleaseCheckController::stopTimers()
{
    m_launchTimer->stop();
    m_periodicTimer->stop();
}

// Does nothing before `start` or on a second call, so the destructor can follow an explicit call.
// `m_service` stays set, which is why later work tests `m_running` instead.
void ReleaseCheckController::dispose()
{
    if (!m_running)
        return;
    stopTimers();
    if (m_service)
        m_service->dispose();
    m_running = false;
}

bool ReleaseCheckController::canRunAutomaticCheck() const
{
    return m_running && m_timersStarted && !m_appInformationOpen && m_inputs.screenAllowsAutomaticCheck();
}

// A request made while passes are blocked is dropped, not queued.
void ReleaseCheckController::requestAutomaticCheck()
{
    runAutomaticCheck(false);
}

QCoro::Task<void> ReleaseCheckController::runAutomaticCheck(bool launch)
{
    if (!canRunAutomaticCheck() || !m_service)
        co_return;
    const QPointer<ReleaseCheckController> self(this);
    const std::shared_ptr<account::ReleaseCheckService> service = m_service;
    // A check that throws leaves this status in place, so a failure clears an earlier flag.
    account::ReleaseCheckResult result{account::UpdateStatus::unavailable};
    try {
        // `m_isFirstCheck` falls only after a check returns. If the launch pass throws, the next
        // periodic pass therefore still asks as a launch pass.
        QCoro::Task<account::ReleaseCheckResult> checking = service->requestAutomaticCheck(launch || m_isFirstCheck);
        result = co_await std::move(checking);
        if (self)
            m_isFirstCheck = false;
    } catch (...) {
    }
    if (!self || !m_running)
        co_return;
    // A pass the service held back keeps a flag an earlier pass raised.
    const bool keepFlag = result.status == account::UpdateStatus::suppressed && service->lastResult()
                          && service->lastResult()->status == account::UpdateStatus::available;
    if (keepFlag)
        co_return;
    setAvailableRelease(result.status == account::UpdateStatus::available ? std::optional(result) : std::nullopt);
}

QCoro::Task<void> ReleaseCheckController::refreshReleaseFlag()
{
    const QPointer<ReleaseCheckController> self(this);
    const std::shared_ptr<account::ReleaseCheckService> service = m_service;
    if (!service)
        co_return;
    const std::optional<account::ReleaseCheckResult> taken = service->lastResult();
    // The generation detects a newer result arriving during the await: if 4 was taken and the
    // service is at 5 afterwards, this answer is stale and gets discarded.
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
    if (!self || !m_running || service->lastResultGeneration() != takenGeneration)
        co_return;
    setAvailableRelease(due ? taken : std::nullopt);
}

bool ReleaseCheckController::canOpenAppInformation() const
{
    return m_running && !m_appInformationOpen && m_inputs.screenAllowsAppInformation();
}

QCoro::Task<void> ReleaseCheckController::openAppInformation()
{
    if (!canOpenAppInformation())
        co_return;
    if (!m_service) {
        QCoro::Task<void> shown = showMessage(QStringLiteral("앱 정보를 불러오지 못했습니다. 잠시 후 다시 시도해주세요."));
        co_await std::move(shown);
        co_return;
    }
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_inputs.dialogs;
    if (!dialogs)
        co_return;
    const QPointer<ReleaseCheckController> self(this);
    // Set before the dialog is shown, so automatic passes and a second dialog are blocked while it
    // is open.
    setAppInformationOpen(true);
    std::function<void()> onChecked = [self] {
        if (self && self->m_running)
            self->refreshReleaseFlag();
    };
    // The failure is held back so that the open flag is cleared before the caller sees the
    // exception.
    std::exception_ptr failure;
    try {
        QCoro::Task<void> shown = dialogs->showAppInformation(m_service, std::move(onChecked));
        co_await std::move(shown);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        setAppInformationOpen(false);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> ReleaseCheckController::showMessage(QString text) const
{
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_inputs.dialogs;
    if (!dialogs)
        co_return;
    QCoro::Task<void> shown = dialogs->showMessage(shell::translateForState(text));
    co_await std::move(shown);
}

// Compares whole results, so a different release signals even though the flag was already raised.
void ReleaseCheckController::setAvailableRelease(std::optional<account::ReleaseCheckResult> release)
{
    if (release == m_availableRelease)
        return;
    m_availableRelease = release;
    Q_EMIT releaseFlagChanged();
}

void ReleaseCheckController::setAppInformationOpen(bool open)
{
    m_appInformationOpen = open;
    Q_EMIT appInformationOpenChanged();
}

} // namespace dorvalink::workspace

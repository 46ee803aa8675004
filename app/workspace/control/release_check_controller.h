#pragma once

// The workspace's side of the release check: the installed version's text, the release check service, its
// launch and periodic timers, the automatic passes, the update flag the settings button shows and the app
// information dialog. What it reads of the rest of the screen comes in as gates, so tests build the real
// controller with a scripted status query and timers they fire by hand.

#include "account/release/release_check_service.h"
#include "platform/preferences_store.h"
#include "workspace/services/controller_timer.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace dorvalink::workspace {

class WorkspaceDialogs;

// The version text shown until the installed version has been read.
inline constexpr auto kInitialAppVersionText = "1.0.2+100";

struct ReleaseCheckInputs {
    // The store the service keeps its record in; none (or a failure) leaves the screen without a service.
    std::function<std::shared_ptr<platform::PreferencesStore>()> openPreferences;
    std::function<account::InstalledAppInfo()> installedApp;
    account::ReleaseStatusQuery statusQuery;
    // The current time, in any zone.
    std::function<QDateTime()> now;
    // The launch pass's delay and the periodic passes' interval.
    std::chrono::milliseconds launchDelay{5'000};
    std::chrono::milliseconds checkInterval{60'000};
    ControllerTimerFactory timers;
    std::shared_ptr<WorkspaceDialogs> dialogs;
    // Whether the rest of the screen lets an automatic pass run now (nothing runs or is open above it).
    std::function<bool()> screenAllowsAutomaticCheck;
    // Whether the rest of the screen lets the app information dialog open now.
    std::function<bool()> screenAllowsAppInformation;
};

class ReleaseCheckController : public QObject {
    Q_OBJECT

public:
    explicit ReleaseCheckController(ReleaseCheckInputs inputs, QObject* parent = nullptr);
    ~ReleaseCheckController() override;

    // Once: reads the installed version, makes the service and arms the timers. The first timer pass is the
    // launch pass; automatic passes wait for it.
    void start();
    // The screen is quitting: no timer fires any more.
    void stopTimers();
    // The end: the timers stop and the service is disposed. Nothing changes afterwards.
    void dispose();

    // An automatic pass besides the timers' (the window came back to the front); skipped while blocked.
    void requestAutomaticCheck();
    // Opens the app information dialog unless the screen or an open one blocks it; without a service it
    // says the information cannot be shown. Done when the dialog has closed; its failure passes on.
    QCoro::Task<void> openAppInformation();

    // "version+build" once started.
    const QString& versionText() const { return m_versionText; }
    // A newer release is flagged (the settings button's badge).
    bool hasAvailableRelease() const { return m_availableRelease.has_value(); }
    bool isAppInformationOpen() const { return m_appInformationOpen; }
    // Whether an automatic pass would run now.
    bool canRunAutomaticCheck() const;
    // None before start, or when the preferences could not be opened.
    const std::shared_ptr<account::ReleaseCheckService>& service() const { return m_service; }

Q_SIGNALS:
    void versionTextChanged();
    void releaseFlagChanged();
    void appInformationOpenChanged();

private:
    std::shared_ptr<account::ReleaseCheckService> createService() const;
    QCoro::Task<void> runAutomaticCheck(bool launch);
    // After a manual check in the dialog: flags the service's last result when it is an update to show.
    QCoro::Task<void> refreshReleaseFlag();
    QCoro::Task<void> showMessage(QString text) const;
    bool canOpenAppInformation() const;
    void setAvailableRelease(std::optional<account::ReleaseCheckResult> release);
    void setAppInformationOpen(bool open);

    ReleaseCheckInputs m_inputs;
    std::unique_ptr<ControllerTimer> m_launchTimer;
    std::unique_ptr<ControllerTimer> m_periodicTimer;
    bool m_started = false;
    bool m_running = false;
    // Set once the launch timer has fired.
    bool m_timersStarted = false;
    bool m_isFirstCheck = true;
    bool m_appInformationOpen = false;
    QString m_versionText = QString::fromLatin1(kInitialAppVersionText);
    std::shared_ptr<account::ReleaseCheckService> m_service;
    std::optional<account::ReleaseCheckResult> m_availableRelease;
};

} // namespace dorvalink::workspace

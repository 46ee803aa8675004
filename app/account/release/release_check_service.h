#pragma once

// The release check: asks the download server (through its status query) whether a newer public release
// is offered, on the screen's automatic passes and on the user's request. Requests are single-flight
// (a new request joins the check that runs), results of superseded checks are dropped by a sequence
// number, a manual check waits 10 seconds after the last one, and automatic checks other than the launch
// check run at most once per 24 hours, remembered in the stored record. Only a Windows installation
// gets past the first step; every other system answers unsupportedPlatform without a request and without
// touching the record.
//
// Owned through a shared_ptr: a running check keeps the service alive, and every wait is followed by a
// look at `disposed` and the sequence number.

#include "account/release/release_check_state.h"
#include "account/release/release_check_types.h"
#include "account/release/release_fetch.h"
#include "common/async.h"
#include "platform/preferences_store.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

namespace dorvalink::account {

inline constexpr qint64 kManualCheckCooldownMs = 10'000;
inline constexpr qint64 kAutomaticCheckIntervalMs = 24LL * 60 * 60 * 1000;

class ReleaseCheckService : public std::enable_shared_from_this<ReleaseCheckService> {
public:
    // The current time in UTC.
    using Clock = std::function<QDateTime()>;

    static std::shared_ptr<ReleaseCheckService> create(std::shared_ptr<platform::PreferencesStore> preferences,
                                                       InstalledAppInfo installedApp, ReleaseStatusQuery query,
                                                       Clock clock);

    const InstalledAppInfo& installedApp() const { return m_installedApp; }

    // Neither fails. An automatic request joins the automatic request in progress (its launch flag is
    // then ignored); a manual one joins any running check.
    QCoro::Task<ReleaseCheckResult> requestAutomaticCheck(bool isLaunch);
    QCoro::Task<ReleaseCheckResult> requestManualCheck();

    // Drops the running checks: their waiters get suppressed, and their results are ignored when they end.
    void reset();
    // The owner is gone: every request answers suppressed from now on.
    void dispose();
    bool isDisposed() const { return m_disposed; }
    bool isChecking() const { return m_currentCheck.has_value(); }

    // The result of the last check that was not superseded; none while a check runs.
    const std::optional<ReleaseCheckResult>& lastResult() const { return m_lastResult; }
    // Changes whenever lastResult is set or cleared, so a caller can tell whether it is still the one it took.
    int lastResultGeneration() const { return m_lastResultGeneration; }

    // Whether an available release is to be flagged on the screen: not while notices are deferred.
    QCoro::Task<bool> isUpdateNoticeDue(ReleaseCheckResult result);

private:
    enum class CheckKind { manual, automatic };
    struct PendingResult {
        int id = 0;
        SharedPromise<ReleaseCheckResult> result;
    };

    ReleaseCheckService(std::shared_ptr<platform::PreferencesStore> preferences, InstalledAppInfo installedApp,
                        ReleaseStatusQuery query, Clock clock);

    QCoro::Task<ReleaseCheckResult> automaticCheck(bool isLaunch);
    QCoro::Task<ReleaseCheckResult> startCheck(CheckKind kind, QDateTime now, bool isLaunchCheck,
                                               std::optional<ReleaseCheckState> record);
    QCoro::Task<ReleaseCheckResult> checkTask(int number, CheckKind kind, QDateTime now, bool isLaunchCheck,
                                              std::optional<ReleaseCheckState> record);
    QCoro::Task<UpdateStatus> askStatus();
    // Runs `work` to its end, clears `slot` if it still holds this request, then settles the request.
    using Slot = std::optional<PendingResult> ReleaseCheckService::*;
    PendingResult track(Slot slot, QCoro::Task<ReleaseCheckResult> work);
    bool isStale(int sequence) const { return m_disposed || sequence != m_sequence; }
    void setLastResult(std::optional<ReleaseCheckResult> result);

    std::shared_ptr<platform::PreferencesStore> m_preferences;
    InstalledAppInfo m_installedApp;
    ReleaseStatusQuery m_query;
    Clock m_clock;

    std::optional<PendingResult> m_currentCheck;
    std::optional<PendingResult> m_pendingAutomaticCheck;
    std::optional<QDateTime> m_lastManualAttemptAt;
    bool m_clockBackTolerated = false;
    bool m_disposed = false;
    bool m_launchCheckDone = false;
    int m_sequence = 0;
    std::optional<ReleaseCheckResult> m_lastResult;
    int m_lastResultGeneration = 0;
    int m_requestSerial = 0;
};

} // namespace dorvalink::account

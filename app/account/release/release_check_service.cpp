/*
 * Runs update-status queries and shares a running one among the requests that arrive meanwhile.
 * Automatic requests first pass their own slot and the stored record's interval, manual ones a
 * cooldown held in memory. Both then reach startCheck, which takes a new sequence number and hands
 * checkTask to track; track keeps a promise in a slot and resolves it when the work ends.
 * startCheck and reset raise m_sequence, so work that resumes with an older number ends as
 * suppressed.
 */
#include "account/release/release_check_service.h"

#include <QTimer>

namespace dorvalink::account {

namespace {

ReleaseCheckResult resultOf(UpdateStatus status)
{
    return ReleaseCheckResult{status};
}

} // namespace

std::shared_ptr<ReleaseCheckService> ReleaseCheckService::create(std::shared_ptr<platform::PreferencesStore> preferences,
                                                                 InstalledAppInfo installedApp, ReleaseStatusQuery query,
                                                                 Clock clock)
{
    // The constructor is private, which make_shared could not call. A shared_ptr must own the
    // object before any request, because the coroutines call shared_from_this.
    return std::shared_ptr<ReleaseCheckService>(
        new ReleaseCheckService(std::move(preferences), std::move(installedApp), std::move(query), std::move(clock)));
}

ReleaseCheckService::ReleaseCheckService(std::shared_ptr<platform::PreferencesStore> preferences,
                                         InstalledAppInfo installedApp, ReleaseStatusQuery query, Clock clock)
    : m_preferences(std::move(preferences)),
      m_installedApp(std::move(installedApp)),
      m_query(std::move(query)),
      m_clock(std::move(clock))
{
}

ReleaseCheckService::PendingResult ReleaseCheckService::track(Slot slot, QCoro::Task<ReleaseCheckResult> work)
{
    PendingResult pending{++m_requestSerial, {}};
    // QCoro tasks start at once, so `work` may already have finished here. The slot is filled
    // before the lambda starts so that the lambda can clear it; in the other order a finished
    // check would stay in the slot.
    this->*slot = pending;
    // The lambda captures nothing: captures would die with the lambda object at the end of this
    // statement, while parameters live in the coroutine's frame until it ends.
    [](std::shared_ptr<ReleaseCheckService> self, Slot slot, PendingResult pending,
       QCoro::Task<ReleaseCheckResult> work) -> QCoro::Task<void> {
        // Stays in force when the work throws, so waiters still get an answer.
        ReleaseCheckResult result = resultOf(UpdateStatus::unavailable);
        try {
            result = co_await std::move(work);
        } catch (...) {
        }
        // After a reset the slot may hold a newer request: if request 1 was dropped and request 2
        // took its place, the end of 1 must leave 2 alone. Clearing comes before resolving, so a
        // waiter that resumes can start a new check instead of joining the finished one.
        std::optional<PendingResult>& held = (*self).*slot;
        if (held && held->id == pending.id)
            held.reset();
        pending.result.resolve(result);
    }(shared_from_this(), slot, pending, std::move(work));
    return pending;
}

QCoro::Task<ReleaseCheckResult> ReleaseCheckService::requestAutomaticCheck(bool isLaunch)
{
    const std::shared_ptr<ReleaseCheckService> self = shared_from_this();
    SharedPromise<ReleaseCheckResult> result;
    // This slot covers the time in which the record is read and saved, when m_currentCheck is not
    // set yet; without it two automatic requests could both pass the interval test.
    if (m_pendingAutomaticCheck)
        result = m_pendingAutomaticCheck->result;
    else
        result = track(&ReleaseCheckService::m_pendingAutomaticCheck, automaticCheck(isLaunch)).result;
    const ReleaseCheckResult answer = co_await result;
    co_return answer;
}

QCoro::Task<ReleaseCheckResult> ReleaseCheckService::automaticCheck(bool isLaunch)
{
    const std::shared_ptr<ReleaseCheckService> self = shared_from_this();
    if (m_disposed)
        co_return resultOf(UpdateStatus::suppressed);
    if (m_installedApp.platform != InstalledPlatform::windows)
        co_return resultOf(UpdateStatus::unsupportedPlatform);
    if (m_currentCheck) {
        const SharedPromise<ReleaseCheckResult> running = m_currentCheck->result;
        co_return co_await running;
    }

    // Taken before the first wait. A manual check that starts while the record loads raises
    // m_sequence, and this request then ends as suppressed.
    const int sequence = m_sequence;
    const QDateTime now = m_clock();
    QCoro::Task<ReleaseCheckState> loading = loadReleaseCheckState(m_preferences);
    const ReleaseCheckState record = co_await std::move(loading);
    if (isStale(sequence))
        co_return resultOf(UpdateStatus::suppressed);
    if (m_currentCheck) {
        const SharedPromise<ReleaseCheckResult> running = m_currentCheck->result;
        co_return co_await running;
    }

    const bool isLaunchCheck = isLaunch && !m_launchCheckDone;
    if (!isLaunchCheck && record.lastAutoAttemptAt) {
        if (now < *record.lastAutoAttemptAt) {
            // The clock went back: one check per service goes ahead anyway.
            if (m_clockBackTolerated)
                co_return resultOf(UpdateStatus::suppressed);
            m_clockBackTolerated = true;
        } else if (record.lastAutoAttemptAt->msecsTo(now) < kAutomaticCheckIntervalMs) {
            // An attempt 23 hours ago suppresses this one; at exactly 24 hours the check goes
            // ahead.
            co_return resultOf(UpdateStatus::suppressed);
        }
    }
    // The attempt is recorded before the query, so a query that fails uses up the interval too. An
    // earlier `now` is not written: after the clock went back, the stored time stands. Whether the
    // save succeeded does not matter to the check.
    if (!record.lastAutoAttemptAt || now > *record.lastAutoAttemptAt) {
        QCoro::Task<bool> saving = saveReleaseCheckState(m_preferences, copyReleaseCheckState(record, now));
        co_await std::move(saving);
    }
    if (isStale(sequence))
        co_return resultOf(UpdateStatus::suppressed);
    if (m_currentCheck) {
        const SharedPromise<ReleaseCheckResult> running = m_currentCheck->result;
        co_return co_await running;
    }
    // Set only once the check is certain to start, so a launch request that went stale above
    // leaves the exemption from the interval to a later one.
    if (isLaunchCheck)
        m_launchCheckDone = true;
    QCoro::Task<ReleaseCheckResult> check = startCheck(CheckKind::automatic, now, isLaunchCheck, record);
    const ReleaseCheckResult answer = co_await std::move(check);
    co_return answer;
}

QCoro::Task<ReleaseCheckResult> ReleaseCheckService::requestManualCheck()
{
    const std::shared_ptr<ReleaseCheckService> self = shared_from_this();
    if (m_disposed)
        co_return resultOf(UpdateStatus::suppressed);
    if (m_currentCheck) {
        const SharedPromise<ReleaseCheckResult> running = m_currentCheck->result;
        co_return co_await running;
    }
    const QDateTime now = m_clock();
    // A clock that went back counts as still cooling down. 4 seconds after the last answer gives
    // cooldown, exactly 10 seconds lets the check through.
    if (m_lastManualAttemptAt
        && (now < *m_lastManualAttemptAt || m_lastManualAttemptAt->msecsTo(now) < kManualCheckCooldownMs)) {
        co_return resultOf(UpdateStatus::cooldown);
    }
    QCoro::Task<ReleaseCheckResult> check = startCheck(CheckKind::manual, now, false, std::nullopt);
    const ReleaseCheckResult answer = co_await std::move(check);
    co_return answer;
}

QCoro::Task<ReleaseCheckResult> ReleaseCheckService::startCheck(CheckKind kind, QDateTime now, bool isLaunchCheck,
                                                                std::optional<ReleaseCheckState> record)
{
    const std::shared_ptr<ReleaseCheckService> self = shared_from_this();
    const int number = ++m_sequence;
    // Cleared before checkTask is created, because that task may finish at once and set its
    // result, which a later clearing would wipe out.
    setLastResult(std::nullopt);
    const SharedPromise<ReleaseCheckResult> result =
        track(&ReleaseCheckService::m_currentCheck, checkTask(number, kind, now, isLaunchCheck, std::move(record))).result;
    const ReleaseCheckResult answer = co_await result;
    co_return answer;
}

// Holds no shared_ptr of its own; checkTask, which awaits it, keeps the service alive. A query
// that throws, when called or while awaited, becomes unavailable.
QCoro::Task<UpdateStatus> ReleaseCheckService::askStatus()
{
    if (m_installedApp.platform != InstalledPlatform::windows)
        co_return UpdateStatus::unsupportedPlatform;
    try {
        QCoro::Task<UpdateStatus> asking = m_query(m_installedApp);
        const UpdateStatus status = co_await std::move(asking);
        co_return status;
    } catch (...) {
        co_return UpdateStatus::unavailable;
    }
}

QCoro::Task<ReleaseCheckResult> ReleaseCheckService::checkTask(int number, CheckKind kind, QDateTime now,
                                                               bool isLaunchCheck, std::optional<ReleaseCheckState> record)
{
    const std::shared_ptr<ReleaseCheckService> self = shared_from_this();
    QCoro::Task<UpdateStatus> asking = askStatus();
    ReleaseCheckResult result = resultOf(co_await std::move(asking));
    if (isStale(number))
        co_return resultOf(UpdateStatus::suppressed);
    // Reads the clock again, so the cooldown counts from the answer: a query begun at 0 s and
    // answered at 7 s blocks manual checks until 17 s. A superseded check has returned above and
    // starts no cooldown.
    if (kind == CheckKind::manual)
        m_lastManualAttemptAt = m_clock();
    // Only automatic checks after the launch check respect a deferral; a launch or manual check
    // reports the available release regardless.
    if (kind == CheckKind::automatic && !isLaunchCheck && result.status == UpdateStatus::available) {
        if (!record) {
            QCoro::Task<ReleaseCheckState> loading = loadReleaseCheckState(m_preferences);
            record = co_await std::move(loading);
            if (isStale(number))
                co_return resultOf(UpdateStatus::suppressed);
        }
        // Nothing here names the offered version, so a hidden version cannot match it; a deferral can.
        if (record->deferredUntil && *record->deferredUntil > now)
            result = resultOf(UpdateStatus::suppressed);
    }
    setLastResult(result);
    co_return result;
}

void ReleaseCheckService::setLastResult(std::optional<ReleaseCheckResult> result)
{
    m_lastResult = result;
    ++m_lastResultGeneration;
}

void ReleaseCheckService::reset()
{
    // Makes the running work stale first. The slots are then emptied at once, so a request made
    // right after the reset starts afresh instead of joining a dropped check.
    ++m_sequence;
    QList<SharedPromise<ReleaseCheckResult>> orphaned;
    for (std::optional<PendingResult>* slot : {&m_currentCheck, &m_pendingAutomaticCheck}) {
        if (*slot)
            orphaned.append((*slot)->result);
        slot->reset();
    }
    setLastResult(std::nullopt);
    // Whoever waits for a dropped check hears "suppressed" from the event loop, never from inside the caller
    // (a dialog resets the service while it is being destroyed).
    if (!orphaned.isEmpty()) {
        // The lambda holds the promises and not the service, so it can run after the service is
        // gone.
        QTimer::singleShot(0, [orphaned] {
            for (SharedPromise<ReleaseCheckResult> promise : orphaned)
                promise.resolve(resultOf(UpdateStatus::suppressed));
        });
    }
}

void ReleaseCheckService::dispose()
{
    m_disposed = true;
    reset();
}

QCoro::Task<bool> ReleaseCheckService::isUpdateNoticeDue(ReleaseCheckResult result)
{
    const std::shared_ptr<ReleaseCheckService> self = shared_from_this();
    if (result.status != UpdateStatus::available)
        co_return false;
    // Loads the record anew, so a deferral stored since the check counts. One that ends exactly
    // now no longer holds the notice back.
    QCoro::Task<ReleaseCheckState> loading = loadReleaseCheckState(m_preferences);
    const ReleaseCheckState record = co_await std::move(loading);
    co_return !(record.deferredUntil && *record.deferredUntil > m_clock());
}

} // namespace dorvalink::account

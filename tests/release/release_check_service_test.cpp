// The release check service with a fake clock and a fake status query: single flight, the cooldown, the
// 24-hour rule, superseded and disposed checks, and systems that never ask the server.
#include "account/release/release_check_service.h"
#include "platform/in_memory_preferences_store.h"
#include "support/run_task.h"

#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::account;
using namespace dorvalink::test;

namespace {

constexpr qint64 kHourSeconds = 3600;

// Answers `answer`, or waits for `hold` while one is set; counts its calls.
struct FakeStatusQuery {
    // Counts queries when they start, so one that is still held is included.
    int calls = 0;
    UpdateStatus answer = UpdateStatus::unsupportedWindows;
    // While set, a query suspends until the test resolves the promise. Once resolved, later
    // queries get that same answer instead of `answer`.
    std::optional<SharedPromise<UpdateStatus>> hold;

    // Takes the query as a parameter because a coroutine keeps its parameters in its frame, while
    // a lambda's captures die with the lambda object.
    static QCoro::Task<UpdateStatus> ask(FakeStatusQuery* query)
    {
        ++query->calls;
        if (query->hold) {
            // Waits on a copy of its own, so the test may replace or clear `hold` in the meantime.
            const SharedPromise<UpdateStatus> held = *query->hold;
            const UpdateStatus status = co_await held;
            co_return status;
        }
        co_return query->answer;
    }

    // The returned function points back to this object, which must outlive every check that uses
    // it.
    ReleaseStatusQuery function()
    {
        return [this](InstalledAppInfo) { return ask(this); };
    }
};

// Holds what a service works with: the store, the clock and the query. The service's callbacks
// point into the fixture, so tests create it after the fixture and it is released first.
struct ServiceFixture {
    // Each call gives a new service over the same store, as a restart of the app would. The clock
    // reads `now` on every call, so a test moves time by assigning to it.
    std::shared_ptr<ReleaseCheckService> makeService(InstalledPlatform platform = InstalledPlatform::windows)
    {
        return ReleaseCheckService::create(store, {platform, PackageVersion{1, 0, 0, 1}, ReleaseArch::x64},
                                           query.function(), [this] { return now; });
    }

    // Writes the record beforehand, as an earlier run would have left it. Call it before the
    // service makes its first request.
    void storeRecord(std::optional<QDateTime> lastAutoAttemptAt, std::optional<QDateTime> deferredUntil = std::nullopt)
    {
        ASSERT_TRUE(runTask(saveReleaseCheckState(store, {lastAutoAttemptAt, std::nullopt, deferredUntil})));
    }

    // Reads back from the store, so it shows what was really saved and not what a service
    // remembers.
    ReleaseCheckState record() { return runTask(loadReleaseCheckState(store)); }

    // Runs the request to its end; use Started for one that has to stay pending.
    std::string status(QCoro::Task<ReleaseCheckResult> request)
    {
        return textForm(runTask(std::move(request)).status).toStdString();
    }

    std::shared_ptr<platform::InMemoryPreferencesStore> store = std::make_shared<platform::InMemoryPreferencesStore>();
    QDateTime now{QDate(2026, 12, 1), QTime(12, 0), QTimeZone::utc()};
    FakeStatusQuery query;
};

// Comparing text forms makes a failed expectation print readable statuses.
std::string name(UpdateStatus status)
{
    return textForm(status).toStdString();
}

// Starts a request and keeps it; `result()` runs the event loop until it has ended.
struct Started {
    // The request and the target are passed as parameters because the lambda is gone once this
    // line ends, while the coroutine may still be suspended. The shared pointer keeps the target
    // alive for it.
    explicit Started(QCoro::Task<ReleaseCheckResult> request)
    {
        [](QCoro::Task<ReleaseCheckResult> request, std::shared_ptr<std::optional<ReleaseCheckResult>> into) -> QCoro::Task<void> {
            *into = co_await std::move(request);
        }(std::move(request), outcome);
    }
    std::string result()
    {
        // A request that hangs fails after ten seconds and gives "never ended", so the empty
        // outcome is not read.
        EXPECT_TRUE(QTest::qWaitFor([this] { return outcome->has_value(); }, 10'000));
        return *outcome ? name((*outcome)->status) : "never ended";
    }
    std::shared_ptr<std::optional<ReleaseCheckResult>> outcome = std::make_shared<std::optional<ReleaseCheckResult>>();
};

} // namespace

// The cooldown counts from the end of the last check and its bound is inclusive: 3 seconds later
// is refused without a query, 10 seconds later runs.
TEST(ReleaseCheckService, AManualCheckWaitsTenSecondsAfterTheLastOneEnded)
{
    ServiceFixture f;
    const auto service = f.makeService();
    EXPECT_EQ(f.status(service->requestManualCheck()), name(UpdateStatus::unsupportedWindows));
    const QDateTime ended = f.now;

    // The steps share one service, so their order matters. The check at 10 starts a new cooldown,
    // which is why 13, only 3 seconds after it, is refused again. All offsets count from the first
    // check's end.
    const struct {
        qint64 secondsAfterEnd;
        UpdateStatus expected;
        int queries;
    } steps[] = {
        {3, UpdateStatus::cooldown, 1},
        {-1, UpdateStatus::cooldown, 1}, // the clock went back
        {10, UpdateStatus::unsupportedWindows, 2},
        {13, UpdateStatus::cooldown, 2},
    };
    for (const auto& step : steps) {
        f.now = ended.addSecs(step.secondsAfterEnd);
        EXPECT_EQ(f.status(service->requestManualCheck()), name(step.expected)) << step.secondsAfterEnd;
        EXPECT_EQ(f.query.calls, step.queries) << step.secondsAfterEnd;
    }
    EXPECT_FALSE(f.store->containsKey(QString::fromLatin1(kReleaseCheckStateKey))) << "manual checks leave the record";
}

TEST(ReleaseCheckService, RequestsJoinTheCheckThatRuns)
{
    ServiceFixture f;
    // Makes saving the record suspend, so the first request is still busy there when the second
    // arrives.
    f.store->setWritesYield(true);
    const auto service = f.makeService();
    f.query.hold = SharedPromise<UpdateStatus>();

    // A second automatic request while the first is still at the record, and a manual one once it asks.
    Started first(service->requestAutomaticCheck(true));
    Started second(service->requestAutomaticCheck(false));
    // The record is saved before the server is asked, so no query has started yet.
    EXPECT_EQ(f.query.calls, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.query.calls == 1; }, 10'000));
    Started manual(service->requestManualCheck());
    EXPECT_TRUE(service->isChecking());
    // One answer has to end all three requests.
    f.query.hold->resolve(UpdateStatus::architectureUnknown);

    for (Started* request : {&first, &second, &manual})
        EXPECT_EQ(request->result(), name(UpdateStatus::architectureUnknown));
    EXPECT_EQ(f.query.calls, 1);
    EXPECT_FALSE(service->isChecking());
    // Stops here when there is no result, since the next line dereferences it.
    ASSERT_TRUE(service->lastResult());
    EXPECT_EQ(name(service->lastResult()->status), name(UpdateStatus::architectureUnknown));
}

// Both ways of dropping a running check go through the same steps and differ only in what later
// requests get.
TEST(ReleaseCheckService, AResetOrDisposedCheckEndsSuppressedAndLeavesNoResult)
{
    for (const bool dispose : {false, true}) {
        ServiceFixture f;
        const auto service = f.makeService();
        EXPECT_EQ(f.status(service->requestManualCheck()), name(UpdateStatus::unsupportedWindows));
        // Goes past the ten-second cooldown, so the second manual check really runs.
        f.now = f.now.addSecs(60);
        f.query.hold = SharedPromise<UpdateStatus>();
        Started running(service->requestManualCheck());
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.query.calls == 2; }, 10'000));
        EXPECT_FALSE(service->lastResult()) << "no result while a check runs";

        dispose ? service->dispose() : service->reset();
        // The query is still held at this point, so the request can only end because the check was
        // dropped.
        EXPECT_EQ(running.result(), name(UpdateStatus::suppressed)) << "waiters do not wait for the dropped check";
        EXPECT_FALSE(service->isChecking());
        // A late answer must not turn up as the last result. It also leaves the promise resolved,
        // so the new checks of the reset service get `available` at once.
        f.query.hold->resolve(UpdateStatus::available); // reaches the dropped check at once
        QCoreApplication::processEvents(); // and what that queued
        EXPECT_FALSE(service->lastResult()) << dispose;

        // A disposed service answers every request at once; a reset one checks anew.
        const std::string next = name(dispose ? UpdateStatus::suppressed : UpdateStatus::available);
        EXPECT_EQ(f.status(service->requestManualCheck()), next) << dispose;
        EXPECT_EQ(f.status(service->requestAutomaticCheck(true)), next) << dispose;
    }
}

// With the last attempt 23 hours ago, an ordinary automatic check is suppressed without a query,
// while the launch check goes ahead and stores its own time.
TEST(ReleaseCheckService, AutomaticChecksRunOncePerDayExceptAtLaunch)
{
    ServiceFixture f;
    f.query.answer = UpdateStatus::pending;
    f.storeRecord(f.now.addSecs(-23 * kHourSeconds));
    const auto service = f.makeService();

    EXPECT_EQ(f.status(service->requestAutomaticCheck(false)), name(UpdateStatus::suppressed));
    EXPECT_EQ(f.query.calls, 0);
    EXPECT_EQ(f.status(service->requestAutomaticCheck(true)), name(UpdateStatus::pending));
    EXPECT_EQ(f.query.calls, 1);
    EXPECT_EQ(f.record().lastAutoAttemptAt, f.now);
    // One launch check per service.
    EXPECT_EQ(f.status(service->requestAutomaticCheck(true)), name(UpdateStatus::suppressed));

    // Exactly 24 hours after the stored attempt is already due.
    f.now = f.now.addSecs(24 * kHourSeconds);
    EXPECT_EQ(f.status(service->requestAutomaticCheck(false)), name(UpdateStatus::pending));
    EXPECT_EQ(f.query.calls, 2);
    EXPECT_EQ(f.record().lastAutoAttemptAt, f.now);
}

// With a stored time five hours ahead, waiting for it plus a day would block checks for 29 hours.
// Instead each service lets one check through. The record keeps the later time, so the next
// service passes once again.
TEST(ReleaseCheckService, AClockSetBackGoesThroughOncePerService)
{
    ServiceFixture f;
    const QDateTime future = f.now.addSecs(5 * kHourSeconds);
    f.storeRecord(future);
    for (int serviceNumber = 1; serviceNumber <= 2; ++serviceNumber) {
        const auto service = f.makeService();
        EXPECT_EQ(f.status(service->requestAutomaticCheck(false)), name(UpdateStatus::unsupportedWindows));
        EXPECT_EQ(f.status(service->requestAutomaticCheck(false)), name(UpdateStatus::suppressed));
        // The query belongs to the fixture, so its count runs on across both services.
        EXPECT_EQ(f.query.calls, serviceNumber);
        EXPECT_EQ(f.record().lastAutoAttemptAt, future) << "a time before the stored one is not stored";
    }
}

TEST(ReleaseCheckService, DeferredNoticesSuppressAnAvailableRelease)
{
    ServiceFixture f;
    f.query.answer = UpdateStatus::available;
    // The last attempt is 25 hours old, so the daily rule would allow this check. What suppresses
    // it is the deferral, which lasts one more hour.
    f.storeRecord(f.now.addSecs(-25 * kHourSeconds), f.now.addSecs(kHourSeconds));
    const auto service = f.makeService();
    EXPECT_EQ(f.status(service->requestAutomaticCheck(false)), name(UpdateStatus::suppressed));
    EXPECT_FALSE(runTask(service->isUpdateNoticeDue({UpdateStatus::available})));

    f.now = f.now.addSecs(2 * kHourSeconds);
    // The deferral ended an hour ago, so an available release may be announced; a pending one
    // still gives no notice.
    EXPECT_TRUE(runTask(service->isUpdateNoticeDue({UpdateStatus::available})));
    EXPECT_FALSE(runTask(service->isUpdateNoticeDue({UpdateStatus::pending})));
}

TEST(ReleaseCheckService, DisposingDuringTheRecordsSaveChangesNothing)
{
    ServiceFixture f;
    f.store->setWritesYield(true);
    const auto service = f.makeService();
    // The save yields, so this request is suspended at the record when the service is disposed.
    Started check(service->requestAutomaticCheck(true));
    service->dispose();
    EXPECT_EQ(check.result(), name(UpdateStatus::suppressed));
    // The check must look again after the save and stop there, before it reaches the server.
    EXPECT_EQ(f.query.calls, 0);
    EXPECT_FALSE(service->lastResult());
}

// The platform alone decides the answer, so no launch or daily rule applies and repeated automatic
// requests get the same status.
TEST(ReleaseCheckService, OtherSystemsNeverAskAndNeverTouchTheRecord)
{
    for (const InstalledPlatform platform : {InstalledPlatform::linux, InstalledPlatform::macos}) {
        ServiceFixture f;
        const auto service = f.makeService(platform);
        EXPECT_EQ(f.status(service->requestAutomaticCheck(true)), name(UpdateStatus::unsupportedPlatform));
        EXPECT_EQ(f.status(service->requestAutomaticCheck(false)), name(UpdateStatus::unsupportedPlatform));
        // The automatic answers just before did not start a cooldown. This manual one does, even
        // though no query was made, so the next request 3 seconds later is refused.
        EXPECT_EQ(f.status(service->requestManualCheck()), name(UpdateStatus::unsupportedPlatform));
        f.now = f.now.addSecs(3);
        EXPECT_EQ(f.status(service->requestManualCheck()), name(UpdateStatus::cooldown));
        EXPECT_EQ(f.query.calls, 0);
        EXPECT_TRUE(f.store->values().isEmpty());
        EXPECT_TRUE(f.store->writeLog().isEmpty());
    }
}

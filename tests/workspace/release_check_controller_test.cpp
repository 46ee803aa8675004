// The release check's controller with a scripted status query and timers fired by hand: the launch and
// periodic passes, the update flag, the app information dialog's gates, and the screen's wiring of it.
#include "account/release/release_check_state.h"
#include "common/app_version.h"
#include "localization/korean_translation.h"
#include "support/manual_timers.h"
#include "workspace/control/release_check_controller.h"
#include "workspace/services/workspace_screen_inputs.h"
#include "workspace/services/workspace_services.h"
#include "workspace/workspace_fixture.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;
using namespace std::chrono_literals;

namespace {

// The Linux test looks for this key's absence and the flag test for its presence, so it tells
// whether a pass left a record in the store.
const QString kRecordKey = QString::fromLatin1(account::kReleaseCheckStateKey);

// Everything except the platform is fixed, so tests that differ in this argument differ in nothing
// else the controller learns about the installed app.
account::InstalledAppInfo installedOn(account::InstalledPlatform platform)
{
    return account::InstalledAppInfo{platform, account::PackageVersion{1, 0, 0, 1}, account::ReleaseArch::x64};
}

// Answers what the test sets, counting the calls.
struct ScriptedStatus {
    int calls = 0;
    account::UpdateStatus answer = account::UpdateStatus::available;

    // The returned query keeps a pointer to this object, so the object must stay in place and
    // outlive whatever holds the query.
    account::ReleaseStatusQuery query()
    {
        return [this](account::InstalledAppInfo) { return ask(this); };
    }
    // The pointer is passed as a parameter because a coroutine copies its parameters into its own
    // frame. Captures of a lambda coroutine would stay in the closure and could dangle once that
    // closure is gone.
    static QCoro::Task<account::UpdateStatus> ask(ScriptedStatus* status)
    {
        // Counted and answered when the query runs, not when it is handed out, so a test can
        // change the answer between two passes.
        ++status->calls;
        co_return status->answer;
    }
};

// A clock the test moves; every read is counted (a pass that reaches the service reads it at once).
struct ScriptedClock {
    // A fixed UTC start makes the elapsed-time steps in the tests independent of the machine's
    // clock and time zone.
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    int reads = 0;

    std::function<QDateTime()> function()
    {
        return [this] {
            ++reads;
            return now;
        };
    }
};

// Text dialogs that keep the app information dialog's "checked" callback, and can fail to show it.
class RecordingDialogs : public workspace::TextWorkspaceDialogs {
public:
    // As a coroutine that starts at once, this runs up to its first real suspension inside the
    // call. The callback is therefore already stored when the caller gets the task back, which the
    // manual check test relies on.
    QCoro::Task<void> showAppInformation(std::shared_ptr<account::ReleaseCheckService> service,
                                         std::function<void()> onChecked) override
    {
        checked = std::move(onChecked);
        // The exception travels in the returned task and surfaces where that task is awaited. It
        // is thrown before the base class is called, so a failed showing leaves no entry in
        // appInformationServices.
        if (failToShow)
            throw std::runtime_error("dialog refused");
        // The base gets an empty callback, so a check is reported only when a test calls the
        // stored one itself.
        QCoro::Task<void> shown = TextWorkspaceDialogs::showAppInformation(std::move(service), {});
        co_await std::move(shown);
    }

    std::function<void()> checked;
    bool failToShow = false;
};

// Returns the earliest timer made of that kind. Throwing on a miss ends the test with a clear
// error instead of a null dereference.
ManualTimer& timerOf(ManualTimers& timers, workspace::TimerKind kind)
{
    for (ManualTimer* timer : std::as_const(timers.made)) {
        if (timer->kind == kind)
            return *timer;
    }
    throw std::logic_error("no such timer");
}

// The lambdas put into the inputs point back at this harness, so it must not be moved once built.
struct ReleaseHarness {
    // Every member is already initialized when this body runs, although they are declared further
    // down, so the status, clock and timers can be wired here.
    explicit ReleaseHarness(account::InstalledPlatform platform = account::InstalledPlatform::windows)
    {
        inputs.openPreferences = [this] { return store; };
        // The platform is captured by value because the constructor's parameter is gone by the
        // time the controller asks.
        inputs.installedApp = [platform] { return installedOn(platform); };
        inputs.statusQuery = status.query();
        inputs.now = clock.function();
        inputs.timers = timers.factory();
        inputs.dialogs = dialogs;
        // Both gates read the same flag at the moment they are asked, so a test can block or
        // release the controller after it has started.
        inputs.screenAllowsAutomaticCheck = [this] { return screenAllows; };
        inputs.screenAllowsAppInformation = [this] { return screenAllows; };
    }

    // The controller is built here and not in the constructor, which gives a test the chance to
    // change the inputs first. Such changes belong before this call.
    workspace::ReleaseCheckController& start()
    {
        controller = std::make_unique<workspace::ReleaseCheckController>(inputs);
        controller->start();
        return *controller;
    }
    // Usable only after start(), because nothing else here uses the timer factory and timerOf
    // throws while no timer has been made.
    ManualTimer& launchTimer() { return timerOf(timers, workspace::TimerKind::singleShot); }
    ManualTimer& periodicTimer() { return timerOf(timers, workspace::TimerKind::repeating); }
    // The manual check the dialog's button runs, then the dialog's report of it.
    void checkInDialog()
    {
        // The check runs to its end before it is reported, so the controller finds the finished
        // result. The dialog must have been opened earlier: until then the stored callback is
        // empty and calling it throws.
        runTask(controller->service()->requestManualCheck());
        dialogs->checked();
    }

    std::shared_ptr<platform::InMemoryPreferencesStore> store = std::make_shared<platform::InMemoryPreferencesStore>();
    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    ScriptedStatus status;
    ScriptedClock clock;
    ManualTimers timers;
    bool screenAllows = true;
    workspace::ReleaseCheckInputs inputs;
    // Declared last so that it is destroyed first, while the status, clock, timers and flag its
    // inputs point to still exist.
    std::unique_ptr<workspace::ReleaseCheckController> controller;
};

// Both tasks have already started when they are passed in, so awaiting them in turn does not hold
// the second one back. It only collects both endings, and the by-value parameters keep the tasks
// alive meanwhile.
QCoro::Task<void> runBoth(QCoro::Task<void> first, QCoro::Task<void> second)
{
    co_await std::move(first);
    co_await std::move(second);
}

} // namespace

TEST(ReleaseCheckController, StartReadsTheVersionAndArmsTheLaunchAndPeriodicTimers)
{
    ReleaseHarness harness;
    // The two intervals differ from each other, so timers armed with swapped values would be
    // noticed.
    harness.inputs.launchDelay = 5s;
    harness.inputs.checkInterval = 60s;
    EXPECT_EQ(harness.start().versionText(),
              installedPackageInfo().version + QLatin1Char('+') + installedPackageInfo().buildNumber);
    EXPECT_EQ(harness.launchTimer().lastInterval, 5s);
    EXPECT_EQ(harness.periodicTimer().lastInterval, 60s);
}

TEST(ReleaseCheckController, OnLinuxNoPassReachesTheNetworkOrTheRecord)
{
    ReleaseHarness harness(account::InstalledPlatform::linux);
    workspace::ReleaseCheckController& controller = harness.start();
    ASSERT_TRUE(harness.launchTimer().fire());
    controller.requestAutomaticCheck();
    // Together with the launch pass and the direct request this makes five automatic attempts. The
    // repeating timer has to accept each firing, so it stays armed even where no check can run.
    for (int pass = 0; pass < 3; ++pass)
        ASSERT_TRUE(harness.periodicTimer().fire());

    const auto service = controller.service();
    ASSERT_TRUE(service);
    // The manual path gets its own answer for this platform, and the count of zero below covers it
    // as well as the automatic passes.
    EXPECT_EQ(account::textForm(runTask(service->requestManualCheck()).status),
              account::textForm(account::UpdateStatus::unsupportedPlatform));
    EXPECT_EQ(harness.status.calls, 0);
    EXPECT_FALSE(controller.hasAvailableRelease());
    EXPECT_FALSE(harness.store->containsKey(kRecordKey));

    controller.dispose();
    // The test's own shared pointer keeps the service alive past the controller's disposal, so its
    // state can still be asked.
    EXPECT_TRUE(service->isDisposed());
    EXPECT_FALSE(harness.launchTimer().isActive());
    EXPECT_FALSE(harness.periodicTimer().isActive());
}

TEST(ReleaseCheckController, TheFlagFollowsAutomaticPassesThatAreNotSuppressed)
{
    ReleaseHarness harness;
    workspace::ReleaseCheckController& controller = harness.start();
    // Attached after the start, so the counts below cover only changes caused by passes.
    QSignalSpy flagChanges(&controller, &workspace::ReleaseCheckController::releaseFlagChanged);
    ASSERT_TRUE(harness.launchTimer().fire());
    // Firing the timer only begins the pass. The answer arrives through a coroutine, so the test
    // waits for the flag instead of reading it at once.
    ASSERT_TRUE(settle([&] { return controller.hasAvailableRelease(); })) << "the launch pass flags it";
    EXPECT_EQ(flagChanges.count(), 1);
    EXPECT_TRUE(harness.store->containsKey(kRecordKey));

    // Passes within the day are held back by the service: the flag stays.
    harness.periodicTimer().fire();
    controller.requestAutomaticCheck();
    // Still the launch pass's single call: neither the periodic firing nor the direct request got
    // as far as the query.
    EXPECT_EQ(harness.status.calls, 1);
    EXPECT_TRUE(controller.hasAvailableRelease());

    // A day later the periodic pass asks again, and a release no longer offered clears the flag.
    harness.clock.now = harness.clock.now.addSecs(25 * 60 * 60);
    harness.status.answer = account::UpdateStatus::unavailable;
    harness.periodicTimer().fire();
    ASSERT_TRUE(settle([&] { return !controller.hasAvailableRelease(); }));
    EXPECT_EQ(harness.status.calls, 2);
    // One signal for raising the flag and one for clearing it. The two held-back passes in between
    // added none.
    EXPECT_EQ(flagChanges.count(), 2);
}

TEST(ReleaseCheckController, AManualCheckInTheDialogRaisesOrClearsTheFlag)
{
    ReleaseHarness harness;
    harness.status.answer = account::UpdateStatus::unavailable;
    workspace::ReleaseCheckController& controller = harness.start();
    // Keeps the dialog's task pending, so the dialog counts as open while the checks run. It has
    // to be set before the dialog is requested.
    harness.dialogs->holdAppInformation = SharedPromise<void>();
    QCoro::Task<void> shown = controller.openAppInformation();
    // Checked without waiting, since the request reaches the dialog within the call itself.
    ASSERT_TRUE(harness.dialogs->checked);

    harness.status.answer = account::UpdateStatus::available;
    harness.checkInDialog();
    ASSERT_TRUE(settle([&] { return controller.hasAvailableRelease(); }));

    // Past the manual checks' pause, a check that finds nothing to offer clears it.
    harness.clock.now = harness.clock.now.addSecs(11);
    harness.status.answer = account::UpdateStatus::pending;
    harness.checkInDialog();
    ASSERT_TRUE(settle([&] { return !controller.hasAvailableRelease(); }));
    // Two calls show that the flag was cleared by a fresh pending answer, not by a remembered one.
    // The launch timer never fires here, so both calls belong to the dialog.
    EXPECT_EQ(harness.status.calls, 2);

    // The dialog is let go and its task run to the end before the harness is destroyed, so no
    // coroutine is left suspended on it.
    harness.dialogs->holdAppInformation->resolve();
    runTask(std::move(shown));
}

TEST(ReleaseCheckController, ABlockedAutomaticPassNeverReachesTheService)
{
    // Each row closes one gate and then opens it again. The block must be in place before the
    // launch timer fires, or that firing would itself run a pass.
    const struct {
        const char* name;
        std::function<void(ReleaseHarness&)> block;
        std::function<void(ReleaseHarness&)> unblock;
    } cases[] = {
        {"before the launch timer has fired", [](ReleaseHarness&) {},
         [](ReleaseHarness& h) { h.launchTimer().fire(); }},
        {"the screen holds it back", [](ReleaseHarness& h) {
             h.screenAllows = false;
             h.launchTimer().fire();
         },
         [](ReleaseHarness& h) { h.screenAllows = true; }},
        {"the app information dialog is open", [](ReleaseHarness& h) {
             // The hold comes first, otherwise the dialog would finish immediately and block
             // nothing. The returned task is dropped, and the dialog stays open until the promise
             // is resolved.
             h.dialogs->holdAppInformation = SharedPromise<void>();
             h.controller->openAppInformation();
             h.launchTimer().fire();
         },
         [](ReleaseHarness& h) { h.dialogs->holdAppInformation->resolve(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReleaseHarness harness;
        workspace::ReleaseCheckController& controller = harness.start();
        // Taken after the start, so reads made while starting do not count as a pass.
        const int readsBefore = harness.clock.reads;
        c.block(harness);
        controller.requestAutomaticCheck();
        harness.periodicTimer().fire();
        EXPECT_FALSE(controller.canRunAutomaticCheck());
        // Clock reads are compared because they happen within the request itself. Status calls
        // could come later, and a zero there would prove little at this point.
        EXPECT_EQ(harness.clock.reads, readsBefore);

        c.unblock(harness);
        EXPECT_TRUE(controller.canRunAutomaticCheck());
        controller.requestAutomaticCheck();
        // Without this counter-check the unchanged count above would also hold if the clock were
        // not wired to the service at all.
        EXPECT_GT(harness.clock.reads, readsBefore) << "the probe sees a pass that runs";
    }
}

TEST(ReleaseCheckController, TheAppInformationDialogOpensOnlyWhenNothingBlocksIt)
{
    {
        SCOPED_TRACE("not started, or the screen holds it back");
        ReleaseHarness harness;
        harness.inputs.screenAllowsAppInformation = [] { return false; };
        // Built directly instead of through the harness, whose start() would leave no moment at
        // which the controller exists but has not started.
        workspace::ReleaseCheckController controller(harness.inputs);
        runTask(controller.openAppInformation());
        controller.start();
        runTask(controller.openAppInformation());
        EXPECT_TRUE(harness.dialogs->appInformationServices.isEmpty());
        // A blocked request is dropped silently. This differs from the missing service below,
        // where the user gets a message.
        EXPECT_TRUE(harness.dialogs->messages.isEmpty());
    }
    {
        SCOPED_TRACE("a second request while the dialog is open");
        ReleaseHarness harness;
        workspace::ReleaseCheckController& controller = harness.start();
        QSignalSpy openChanges(&controller, &workspace::ReleaseCheckController::appInformationOpenChanged);
        harness.dialogs->holdAppInformation = SharedPromise<void>();
        QCoro::Task<void> first = controller.openAppInformation();
        QCoro::Task<void> second = controller.openAppInformation();
        EXPECT_EQ(harness.dialogs->appInformationServices.size(), 1);
        EXPECT_TRUE(controller.isAppInformationOpen());
        harness.dialogs->holdAppInformation->resolve();
        runTask(runBoth(std::move(first), std::move(second)));
        EXPECT_FALSE(controller.isAppInformationOpen());
        // One change for opening and one for closing, so the second request neither opened
        // anything nor signalled.
        EXPECT_EQ(openChanges.count(), 2);
        EXPECT_EQ(harness.dialogs->appInformationServices.first(), controller.service());
    }
    {
        SCOPED_TRACE("a dialog that fails passes its failure on and can open again");
        ReleaseHarness harness;
        workspace::ReleaseCheckController& controller = harness.start();
        harness.dialogs->failToShow = true;
        EXPECT_THROW(runTask(controller.openAppInformation()), std::runtime_error);
        // The open state has to be reset on the failure path too. If it stayed set, the next
        // request would be taken for a second one and ignored.
        EXPECT_FALSE(controller.isAppInformationOpen());
        harness.dialogs->failToShow = false;
        runTask(controller.openAppInformation());
        // Only the second attempt is counted, because the failing one throws before the base class
        // records the service.
        EXPECT_EQ(harness.dialogs->appInformationServices.size(), 1);
    }
    {
        SCOPED_TRACE("without a service the screen says so instead");
        ReleaseHarness harness;
        // A null store leaves the controller without a service, although start() itself still goes
        // through.
        harness.inputs.openPreferences = [] { return std::shared_ptr<platform::PreferencesStore>(); };
        workspace::ReleaseCheckController& controller = harness.start();
        runTask(controller.openAppInformation());
        EXPECT_TRUE(harness.dialogs->appInformationServices.isEmpty());
        ASSERT_EQ(harness.dialogs->messages.size(), 1);
        EXPECT_EQ(harness.dialogs->messages.first(),
                  shell::translateForState(QStringLiteral("앱 정보를 불러오지 못했습니다. 잠시 후 다시 시도해주세요.")));
    }
}

// The screen hands its window events and its busy state to the controller, forwards the flag to the panels
// and stops the timers when it quits.
TEST(ReleaseCheckController, TheScreenRunsPassesOnItsWindowEventsAndStopsThemWhenQuitting)
{
    // These locals are declared before the fixture because its services refer to them, so they
    // must be destroyed after it.
    ManualTimers timers;
    ScriptedStatus status;
    ScriptedClock clock;
    bool recoveryPending = false;
    workspace::WorkspaceConcerns told;
    workspace::WorkspaceScreenInputs inputs;
    inputs.isPasswordRecoveryPending = [&] { return recoveryPending; };
    WorkspaceFixture fixture(emptyWorkspaceStore(), inputs, [&](workspace::WorkspaceServices& services) {
        services.timers = timers.factory();
        services.installedApp = [] { return installedOn(account::InstalledPlatform::windows); };
        services.releaseStatusQuery = status.query();
        services.now = clock.function();
    });
    fixture.start();
    const workspace::ReleaseCheckController& releaseCheck = fixture.state->releaseCheck();
    // The screen's timers come from the same factory, so these two are found by their configured
    // intervals and not by kind.
    ManualTimer* launch = timers.armedWith(fixture.state->services().releaseLaunchDelay);
    ManualTimer* periodic = timers.armedWith(fixture.state->services().releaseCheckInterval);
    ASSERT_TRUE(launch && periodic);

    QObject::connect(fixture.state.get(), &workspace::WorkspaceScreenState::changed, fixture.state.get(),
                     [&](workspace::WorkspaceConcerns concerns) { told |= concerns; });
    launch->fire();
    ASSERT_TRUE(settle([&] { return releaseCheck.hasAvailableRelease(); }));
    EXPECT_TRUE(told & workspace::WorkspaceConcern::screen) << "the panels hear of the flag";

    // Focus and restore each run a pass unless the screen holds it back.
    for (const char* event : {shell::kWindowEventFocus, shell::kWindowEventRestore}) {
        SCOPED_TRACE(event);
        const int callsBefore = status.calls;
        // Each event needs a new day. Otherwise the service would hold the pass back because of
        // the previous one, and the count could not rise.
        clock.now = clock.now.addSecs(25 * 60 * 60);
        recoveryPending = true;
        const int readsBefore = clock.reads;
        fixture.window.sendEvent(QString::fromLatin1(event));
        // With a recovery pending, the event must stop at the screen's gate, before the service
        // reads the clock.
        EXPECT_EQ(clock.reads, readsBefore);
        recoveryPending = false;
        fixture.window.sendEvent(QString::fromLatin1(event));
        // The launch pass made the first call, so focus brings the count to 2 and restore brings
        // it to 3.
        ASSERT_TRUE(settle([&] { return status.calls == callsBefore + 1; }));
    }

    fixture.window.sendEvent(QString::fromLatin1(shell::kWindowEventClose));
    ASSERT_TRUE(settle([&] { return fixture.window.destroyCalls == 1; }));
    EXPECT_FALSE(launch->isActive());
    EXPECT_FALSE(periodic->isActive());
}

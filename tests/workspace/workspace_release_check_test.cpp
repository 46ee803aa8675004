// The screen's side of the release check: its timers and window events, the update flag, and the app
// information dialog's gates. On Linux nothing reaches the network (the fixture's network fails the test).
#include "account/release/release_check_state.h"
#include "localization/korean_translation.h"
#include "workspace/workspace_fixture.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;
using namespace std::chrono_literals;

namespace {

const QString kRecordKey = QString::fromLatin1(account::kReleaseCheckStateKey);

// Shortens the waits so that real timers fire within a test: the first pass comes after 10 ms and
// the others 40 ms apart, so a wait of 150 ms spans about three intervals.
void fastTimers(workspace::WorkspaceServices& services)
{
    services.releaseLaunchDelay = 10ms;
    services.releaseCheckInterval = 40ms;
}

// Answers what the test sets, counting the calls.
struct ScriptedStatus {
    int calls = 0;
    account::UpdateStatus answer = account::UpdateStatus::available;

    // Static with a pointer parameter, so the coroutine frame holds its own copy of the pointer
    // and does not depend on a lambda that may be gone. The object pointed to must outlive the
    // task.
    static QCoro::Task<account::UpdateStatus> ask(ScriptedStatus* status)
    {
        ++status->calls;
        co_return status->answer;
    }
};

// Joins two tasks into one for runTask. Both have already started when they are passed in, so
// awaiting them in turn does not delay the second.
QCoro::Task<void> runBoth(QCoro::Task<void> first, QCoro::Task<void> second)
{
    co_await std::move(first);
    co_await std::move(second);
}

} // namespace

TEST(WorkspaceReleaseCheck, OnLinuxNoPassReachesTheNetworkOrTheRecord)
{
    WorkspaceFixture fixture(emptyWorkspaceStore(), {}, fastTimers);
    fixture.start();
    // Waits for the first check to be over as well, so the window events below trigger later
    // passes and not the launch one.
    ASSERT_TRUE(settle([&] { return fixture.state->releaseTimersStarted && !fixture.state->isFirstReleaseCheck; }));
    fixture.window.sendEvent(QString::fromLatin1(shell::kWindowEventFocus));
    fixture.window.sendEvent(QString::fromLatin1(shell::kWindowEventRestore));
    QTest::qWait(150); // a few periodic passes

    // A shared pointer of the test's own keeps the service alive, so it can still be asked after
    // dispose.
    const auto service = fixture.state->releaseCheckService;
    ASSERT_TRUE(service);
    EXPECT_EQ(service->installedApp().platform, account::InstalledPlatform::linux);
    // A manual check is no way around the platform gate: it ends with the same unsupported status.
    EXPECT_EQ(account::textForm(runTask(service->requestManualCheck()).status),
              account::textForm(account::UpdateStatus::unsupportedPlatform));
    EXPECT_FALSE(fixture.state->availableRelease);
    EXPECT_FALSE(fixture.store->containsKey(kRecordKey));

    // Disposing the screen must end the service and both timers, or a timer could fire into a
    // screen that is gone.
    fixture.state->dispose();
    EXPECT_TRUE(service->isDisposed());
    EXPECT_FALSE(fixture.state->releaseLaunchTimer);
    EXPECT_FALSE(fixture.state->releasePeriodicTimer);
}

TEST(WorkspaceReleaseCheck, QuittingEndsTheTimers)
{
    WorkspaceFixture fixture(emptyWorkspaceStore(), {}, fastTimers);
    fixture.start();
    // The periodic timer has to exist before the close, otherwise the checks at the end would hold
    // without anything being stopped.
    ASSERT_TRUE(settle([&] { return fixture.state->releasePeriodicTimer != nullptr; }));
    fixture.window.sendEvent(QString::fromLatin1(shell::kWindowEventClose));
    // The window is destroyed at the end of quitting, so this waits until the close has run its
    // course.
    ASSERT_TRUE(settle([&] { return fixture.window.destroyCalls == 1; }));
    EXPECT_FALSE(fixture.state->releaseLaunchTimer);
    EXPECT_FALSE(fixture.state->releasePeriodicTimer);
}

TEST(WorkspaceReleaseCheck, TheUpdateFlagFollowsResultsThatAreNotSuppressed)
{
    // Declared before the fixture, whose query keeps a pointer to it, so it is destroyed after the
    // fixture.
    ScriptedStatus status;
    WorkspaceFixture fixture(emptyWorkspaceStore(), {}, [&](workspace::WorkspaceServices& services) {
        fastTimers(services);
        // Passing for an installed Windows app gets the check past the platform gate, and the
        // scripted query then answers in place of the network.
        services.installedApp = [] {
            return account::InstalledAppInfo{account::InstalledPlatform::windows, account::PackageVersion{1, 0, 0, 1},
                                             account::ReleaseArch::x64};
        };
        services.releaseStatusQuery = [&status](account::InstalledAppInfo) { return ScriptedStatus::ask(&status); };
    });
    fixture.start();
    ASSERT_TRUE(settle([&] { return fixture.state->hasAvailableRelease(); })) << "the launch check flags it";
    EXPECT_TRUE(fixture.store->containsKey(kRecordKey));

    // The periodic passes within the day are suppressed: the flag stays.
    QTest::qWait(150);
    // Still the one call from the launch: about three intervals have passed and none of them asked
    // again.
    EXPECT_EQ(status.calls, 1);
    EXPECT_TRUE(fixture.state->hasAvailableRelease());

    // A manual check in the dialog that finds nothing to offer clears it.
    status.answer = account::UpdateStatus::pending;
    // A manual check is not held back by the record of the launch check, so it asks and gets the
    // new answer. The flag is refreshed after it, because it follows the latest result.
    runTask(fixture.state->releaseCheckService->requestManualCheck());
    runTask(fixture.state->refreshUpdateNoticeFlag());
    EXPECT_FALSE(fixture.state->hasAvailableRelease());
}

TEST(WorkspaceReleaseCheck, TheAppInformationDialogOpensOnlyWhenNothingBlocksIt)
{
    WorkspaceFixture fixture;
    fixture.start();
    auto& state = *fixture.state;
    auto& dialogs = *fixture.dialogs;
    ASSERT_TRUE(state.releaseCheckService);

    {
        // An export needs a PDF and a text in the task before it can be started and held.
        state.sourcePdfPaths = {QStringLiteral("/pdfs/a.pdf")};
        state.addWatermarkTextsToTask({QStringLiteral("Anna")});
        // The export is held until the end of this block, so the backup case below starts without
        // it.
        const HeldExport exporting(fixture);
        runTask(state.openAppInformationDialog());
        EXPECT_TRUE(dialogs.appInformationServices.isEmpty()) << "an export runs";
    }
    {
        const HeldBackupFlow backup(fixture);
        runTask(state.openAppInformationDialog());
        EXPECT_TRUE(dialogs.appInformationServices.isEmpty()) << "a backup runs";
    }
    // Set by hand to try this gate alone, and put back so the requests below are not refused by
    // it.
    state.isAppInfoDialogOpen = true;
    runTask(state.openAppInformationDialog());
    state.isAppInfoDialogOpen = false;
    EXPECT_TRUE(dialogs.appInformationServices.isEmpty()) << "the dialog is open";

    // Two requests that wait for the service together open one dialog.
    state.releaseServiceReady = SharedPromise<void>();
    dialogs.holdAppInformation = SharedPromise<void>();
    QCoro::Task<void> first = state.openAppInformationDialog();
    QCoro::Task<void> second = state.openAppInformationDialog();
    // The first request goes on and opens the dialog, which is held open. The second then finds it
    // open and gives up, so the gates must be looked at again after the wait.
    state.releaseServiceReady.resolve();
    EXPECT_EQ(dialogs.appInformationServices.size(), 1);
    EXPECT_TRUE(state.isAppInfoDialogOpen);
    // Automatic checks pause while the dialog is open.
    EXPECT_FALSE(state.canRunAutomaticUpdateCheck());
    dialogs.holdAppInformation->resolve();
    runTask(runBoth(std::move(first), std::move(second)));
    EXPECT_FALSE(state.isAppInfoDialogOpen);
    EXPECT_EQ(dialogs.appInformationServices.first(), state.releaseCheckService);

    // Without a service the screen says so instead.
    state.releaseCheckService.reset();
    runTask(state.openAppInformationDialog());
    EXPECT_EQ(dialogs.appInformationServices.size(), 1);
    // This is the first message of the whole test, so the refusals above were silent.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.first(),
              shell::translateForState(QStringLiteral("앱 정보를 불러오지 못했습니다. 잠시 후 다시 시도해주세요.")));
}

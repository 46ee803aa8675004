// The app information dialog offscreen, driven by its automation keys over a service with a fake query.
#include "account/release/update_info_dialog.h"
#include "localization/app_localizations.h"
#include "platform/in_memory_preferences_store.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/route_stack.h"
#include "support/run_task.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::account;
using namespace dorvalink::test;

namespace {

// Turns the promise a test settles into the task a query has to return. The promise is taken by
// value: the copy lives in the coroutine frame and stays valid while the query is suspended, and
// it shares its outcome with the test's own handle.
QCoro::Task<UpdateStatus> waitFor(SharedPromise<UpdateStatus> answer)
{
    const UpdateStatus status = co_await answer;
    co_return status;
}

// Each test calls open() once and then works on the shown dialog. The service and the coroutine
// that shows the dialog both reach into this fixture, for the clock, the counters and `closed`, so
// the dialog has to be finished before the fixture goes.
class UpdateInfoDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(800, 600);
        window.show();
        // A child widget counts as visible only when its ancestors are shown, so the window must
        // be up before tests ask for isVisible().
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override
    {
        // Tests that closed the dialog themselves skip this. The wait below applies to both: the
        // showing coroutine writes through a pointer to `closed`, so it must end while that member
        // still exists.
        if (dialog && !closed)
            shell::appDialogRouteOf(dialog)->closeWith(std::nullopt);
        EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }));
    }

    // Opens the dialog over a service for `installed`; a Windows query waits for `answer`.
    void open(InstalledAppInfo installed)
    {
        service = ReleaseCheckService::create(
            std::make_shared<platform::InMemoryPreferencesStore>(), std::move(installed),
            [this](InstalledAppInfo) {
                // Counted before the wait, so a query that is never answered is counted too.
                ++queries;
                return waitFor(answer);
            },
            [this] { return now; });
        // The lambda captures nothing and takes all it needs as parameters. Parameters are copied
        // into the coroutine frame, while captures would live in the lambda object, a temporary
        // that is gone once this statement ends and long before the dialog closes.
        [](QWidget* parent, std::shared_ptr<ReleaseCheckService> service, int* checked, bool* closed) -> QCoro::Task<void> {
            QCoro::Task<void> showing = showUpdateInfoDialog(parent, std::move(service), [checked] { ++*checked; });
            co_await std::move(showing);
            *closed = true;
        }(&window, service, &checkedCalls, &closed);
        dialog = waitForShown<UpdateInfoDialog>(QStringLiteral("update-info-dialog"));
        ASSERT_NE(dialog, nullptr);
    }

    // EXPECT is used because ASSERT works only in functions that return void; the key in the
    // message names the missing widget.
    template <typename T = QWidget>
    T* find(const char* key) const
    {
        T* found = dialog->findChild<T*>(QString::fromLatin1(key));
        EXPECT_NE(found, nullptr) << key;
        return found;
    }
    QString status() const { return find<QLabel>("update-status")->text(); }
    void pressCheck() const { QTest::mouseClick(find<QPushButton>("update-check-button"), Qt::LeftButton); }

    QWidget window;
    QDateTime now{QDate(2026, 12, 1), QTime(12, 0), QTimeZone::utc()};
    SharedPromise<UpdateStatus> answer;
    std::shared_ptr<ReleaseCheckService> service;
    // Turns null when the dialog is deleted, which is how the closing test sees that the widget is
    // really gone.
    QPointer<UpdateInfoDialog> dialog;
    int queries = 0;
    int checkedCalls = 0;
    bool closed = false;
};

shell::AppLocalizations texts()
{
    return shell::appLocalizationsOf();
}

} // namespace

TEST_F(UpdateInfoDialogTest, OnLinuxEveryCheckEndsWithTheSystemLine)
{
    open({InstalledPlatform::linux, PackageVersion{1, 4, 0, 12}, std::nullopt});
    EXPECT_EQ(find<QLabel>("update-current-version")->text(), texts().currentVersionLabel(QStringLiteral("1.4.0")));
    EXPECT_EQ(status(), texts().platformReleasePreparingMessage());

    // The status line reads the same before and after the check, so the service's last result is
    // what proves that a check ran.
    pressCheck();
    EXPECT_EQ(status(), texts().platformReleasePreparingMessage());
    ASSERT_TRUE(service->lastResult());
    EXPECT_EQ(textForm(service->lastResult()->status), textForm(UpdateStatus::unsupportedPlatform));
    // The clock moves from 12:00:00 to 12:00:04. The second check therefore ends as a cooldown,
    // yet the dialog keeps showing the system line and still reports a finished check, which
    // brings the count to 2.
    now = now.addSecs(4);
    pressCheck(); // within 10 s: ends at once
    EXPECT_FALSE(dialog->isChecking());
    EXPECT_EQ(textForm(dialog->result()->status), textForm(UpdateStatus::cooldown));
    EXPECT_EQ(status(), texts().platformReleasePreparingMessage());
    EXPECT_TRUE(find<QPushButton>("update-check-button")->isEnabled());
    EXPECT_EQ(checkedCalls, 2);
    EXPECT_EQ(queries, 0);
}

TEST_F(UpdateInfoDialogTest, WhileCheckingBothButtonsWaitAndTheResultFollows)
{
    open({InstalledPlatform::windows, PackageVersion{1, 4, 0, 12}, ReleaseArch::x64});
    EXPECT_EQ(status(), texts().canCheckPublicReleaseMessage());
    EXPECT_FALSE(find<QProgressBar>("update-progress")->isVisible());

    // The query stays suspended on `answer`, so the state in the middle of a check can be examined
    // without any timing.
    pressCheck();
    EXPECT_TRUE(dialog->isChecking());
    EXPECT_EQ(status(), texts().checkingForUpdatesLabel());
    EXPECT_TRUE(find<QProgressBar>("update-progress")->isVisible());
    EXPECT_FALSE(find<QPushButton>("update-check-button")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("update-close-button")->isEnabled());

    answer.resolve(UpdateStatus::metadataError);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isChecking(); }));
    EXPECT_EQ(status(), texts().updateInformationProblemMessage());
    EXPECT_FALSE(find<QProgressBar>("update-progress")->isVisible());
    EXPECT_TRUE(find<QPushButton>("update-close-button")->isEnabled());
    EXPECT_EQ(checkedCalls, 1);

    // Closes through the dialog's own button, so TearDown finds `closed` set and does not close it
    // again.
    QTest::mouseClick(find<QPushButton>("update-close-button"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }));
}

TEST_F(UpdateInfoDialogTest, ClosingDuringACheckLeavesNothingRunningOrWaiting)
{
    open({InstalledPlatform::windows, PackageVersion{1, 4, 0, 12}, ReleaseArch::x64});
    pressCheck();
    // Without a check in progress the rest of this test would prove nothing.
    ASSERT_TRUE(service->isChecking());

    // A click outside the panel closes the dialog, even while it checks.
    shell::AppDialogRoute* route = shell::appDialogRouteOf(dialog);
    ASSERT_NE(route, nullptr);
    route->closeWith(std::nullopt);
    // Both ends are awaited: the showing coroutine has returned and the widget is deleted.
    // `answer` is still open at this point, so the service stops checking because of the closing
    // and not because a result arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed && dialog.isNull(); }));
    EXPECT_FALSE(service->isChecking());

    answer.resolve(UpdateStatus::unsupportedWindows); // reaches the dropped check at once
    QCoreApplication::processEvents(); // and what that queued
    EXPECT_FALSE(service->lastResult()) << "the dropped check's result is not kept";
    EXPECT_EQ(checkedCalls, 0);
}

TEST_F(UpdateInfoDialogTest, AnUnreadableVersionShowsTheUnknownText)
{
    open({InstalledPlatform::linux, std::nullopt, std::nullopt});
    // The unknown text takes the place of the number inside the usual version sentence.
    EXPECT_EQ(find<QLabel>("update-current-version")->text(), texts().currentVersionLabel(texts().unknownLabel()));
    EXPECT_EQ(find<QLabel>("update-wordmark")->accessibleName(), QStringLiteral("dorvalink"));
    EXPECT_FALSE(find<QLabel>("update-product-icon")->pixmap().isNull());
}

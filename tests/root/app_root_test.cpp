// The root and the auth gate with scripted starts of the account services and fake workspace pages:
// which screen shows after each step, what the error card offers, local mode and its way back, the
// controllers' disposal, and the leaving workspace that finishes its writes before the next screen.

#include "account/backend_config.h"
#include "account/workspace_account.h"
#include "root/app_root.h"
#include "root/auth_gate.h"
#include "root/bootstrap_views.h"
#include "root/root_fakes.h"
#include "root/screen_slot.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace dorvalink;
using root::AppRoot;
using root::AuthGate;
using root::RootScreen;
using test::FakeWorkspacePage;

namespace {

// Tests drive the root by settling entries of `fakes.starts`, one per start the root asked for, in
// order. A settled start acts within the resolve() or reject() call, so the screen can be checked
// on the next line without running the event loop.
class AppRootTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The root goes first, so that the events drained next include whatever its destruction
        // left queued.
        root.reset();
        test::finishPendingEvents();
    }

    AppRoot& makeRoot()
    {
        root = std::make_unique<AppRoot>(fakes.services());
        return *root;
    }

    // The screen on display. During a handover the next screen is held in the slot's waiting() and
    // is not seen by these helpers.
    QWidget* shown() const { return root->slot()->current(); }
    QString shownKey() const { return shown() ? shown()->objectName() : QString(); }
    // Null when the shown screen has no such button, which is how the tests check that retry is
    // not offered.
    QPushButton* button(const char* key) const { return shown()->findChild<QPushButton*>(QString::fromLatin1(key)); }
    AuthGate* gate() const { return qobject_cast<AuthGate*>(shown()); }

    // Declared before `root` and so destroyed after it: the services given to the root hold a
    // pointer to these fakes.
    test::RootFakes fakes;
    std::unique_ptr<AppRoot> root;
};

// Screens leave with deleteLater.
void deleteLeftScreens()
{
    // processEvents() alone does not reliably deliver deferred deletes outside a running event
    // loop, so they are sent by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A plain runtime_error stands for the connection failure; the configuration failure has its own
// exception type, BackendConfigError.
std::exception_ptr connectionFailure()
{
    return std::make_exception_ptr(std::runtime_error("no route to host"));
}

TEST_F(AppRootTest, EachFailureGetsItsCardAndOnlyAConnectionFailureARetry)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        root::BootstrapFailure failure;
        bool retry;
    };
    const Case cases[] = {
        {"connection", connectionFailure(), root::BootstrapFailure::connection, true},
        {"configuration", std::make_exception_ptr(account::BackendConfigError()),
         root::BootstrapFailure::configuration, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old root must be gone before the list is cleared, so that starts[0] below belongs to
        // the new root. Leaving it to makeRoot() would build the new root while the old one still
        // lived.
        root.reset();
        fakes.starts.clear();
        makeRoot();
        EXPECT_EQ(root->screen(), RootScreen::waiting);
        EXPECT_EQ(shownKey(), u"bootstrap-waiting-view");
        ASSERT_EQ(fakes.starts.size(), 1u);
        fakes.starts[0].reject(c.error);
        ASSERT_EQ(root->screen(), RootScreen::errorCard);
        auto* card = qobject_cast<root::BootstrapErrorCard*>(shown());
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->failure(), c.failure);
        // Local mode is offered whatever the failure was; only the retry depends on it.
        EXPECT_NE(button("bootstrap-use-local"), nullptr);
        EXPECT_EQ(button("bootstrap-retry") != nullptr, c.retry);
    }
}

TEST_F(AppRootTest, ARetryKeepsTheCardUntilItsOwnOutcomeAndASuccessOpensTheGate)
{
    makeRoot();
    fakes.starts[0].reject(connectionFailure());
    QWidget* card = shown();
    button("bootstrap-retry")->click();
    ASSERT_EQ(fakes.starts.size(), 2u);
    EXPECT_EQ(shown(), card) << "the card stays while the retry runs";
    fakes.starts[1].reject(connectionFailure());
    EXPECT_EQ(root->screen(), RootScreen::errorCard);

    // The button is looked up again because the second failure may have put up a new card.
    button("bootstrap-retry")->click();
    ASSERT_EQ(fakes.starts.size(), 3u);
    // This controller has no stored session, so once started it settles as signed out and the gate
    // picks the sign-in screen.
    const auto controller = test::makeOfflineController();
    fakes.starts[2].resolve(controller);
    ASSERT_EQ(root->screen(), RootScreen::gate);
    ASSERT_NE(gate(), nullptr);
    EXPECT_EQ(gate()->controller(), controller);
    EXPECT_EQ(controller->state().stage, account::AccountStage::signedOut) << "the gate starts its controller";
    EXPECT_EQ(gate()->screen(), root::GateScreen::signIn);
    EXPECT_EQ(gate()->slot()->current()->objectName(), u"sign-in-screen");
}

TEST_F(AppRootTest, LocalModeShowsTheLocalWorkspaceAndItsSignInStartsAfresh)
{
    makeRoot();
    fakes.starts[0].reject(connectionFailure());
    button("bootstrap-use-local")->click();
    ASSERT_EQ(root->screen(), RootScreen::localWorkspace);
    FakeWorkspacePage* page = fakes.lastPage();
    ASSERT_EQ(shown(), page);
    EXPECT_TRUE(page->request.inputs.localMode);
    // The start failed, so there is no controller to hand over.
    EXPECT_EQ(page->request.controller, nullptr);

    page->request.inputs.signIn();
    EXPECT_FALSE(root->state().isLocalMode());
    ASSERT_EQ(fakes.starts.size(), 2u) << "leaving local mode starts the services again";
    EXPECT_EQ(root->screen(), RootScreen::waiting) << "a fresh start shows the waiting view, not the old card";
    EXPECT_EQ(shownKey(), u"bootstrap-waiting-view");
    // This page's writes were settled from the beginning, so the screen has already changed and
    // only the deferred delete is left to run.
    deleteLeftScreens();
    EXPECT_TRUE(fakes.pages.back().isNull()) << "the local workspace is gone";
}

TEST_F(AppRootTest, ALinkInLocalModeAdoptsItsStartAndShowsItsOutcome)
{
    makeRoot();
    fakes.starts[0].reject(connectionFailure());
    button("bootstrap-use-local")->click();
    // Made by the test and not through the fakes, as a start that began outside the root. Copies
    // share one outcome, so resolving this handle reaches the root that adopted it.
    account::AccountServicesStart linkStart;
    root->state().adoptAccountServices(linkStart);
    EXPECT_FALSE(root->state().isLocalMode());
    EXPECT_EQ(root->screen(), RootScreen::waiting);
    const auto controller = test::makeOfflineController();
    linkStart.resolve(controller);
    ASSERT_EQ(root->screen(), RootScreen::gate);
    EXPECT_EQ(gate()->controller(), controller);
}

TEST_F(AppRootTest, TheLeavingWorkspaceFinishesItsWritesBeforeTheNextScreenAndALaterScreenWins)
{
    makeRoot();
    fakes.starts[0].reject(connectionFailure());
    // Has to be set before the click: the flag is read, and cleared, when the page is made.
    fakes.holdNextWrites = true;
    button("bootstrap-use-local")->click();
    const QPointer<FakeWorkspacePage> page = fakes.lastPage();

    // From here the root has two screens in hand: the workspace stays current while
    // settlePendingWrites() is suspended, and the next screen sits in the slot's waiting place.
    page->request.inputs.signIn();
    EXPECT_EQ(page->settleCalls, 1);
    EXPECT_EQ(shown(), page.data()) << "the workspace stays while its saves run";
    EXPECT_FALSE(page->isEnabled()) << "and takes no more input";
    const QPointer<QWidget> firstWaiting = root->slot()->waiting();
    ASSERT_NE(firstWaiting, nullptr);
    EXPECT_EQ(firstWaiting->objectName(), u"bootstrap-waiting-view");

    // The new start fails meanwhile: the card takes the waiting view's place behind the workspace.
    fakes.starts[1].reject(connectionFailure());
    // Null without a sweep of deferred deletes, so a replaced waiting screen is deleted at once,
    // unlike a screen that was on display.
    EXPECT_TRUE(firstWaiting.isNull());
    EXPECT_EQ(shown(), page.data());

    // Ends the page's settlePendingWrites(), which lets the slot bring up the screen that is
    // waiting by then: the error card, not the first waiting view.
    page->writes.resolve();
    deleteLeftScreens();
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(root->screen(), RootScreen::errorCard);
    EXPECT_EQ(shownKey(), u"bootstrap-error-card");
}

TEST_F(AppRootTest, EveryControllerIsDisposedByWhoeverHoldsItLast)
{
    makeRoot();
    fakes.starts[0].reject(connectionFailure());
    // The second click comes while the first retry is still open, so starts[1] is overtaken by
    // starts[2] before either has an outcome.
    button("bootstrap-retry")->click();
    button("bootstrap-retry")->click();
    ASSERT_EQ(fakes.starts.size(), 3u);
    const auto overtaken = test::makeOfflineController();
    const auto latest = test::makeOfflineController();
    fakes.starts[1].resolve(overtaken);
    EXPECT_TRUE(overtaken->isDisposed()) << "a start overtaken by a retry is nobody's to show";
    EXPECT_EQ(root->screen(), RootScreen::errorCard);
    fakes.starts[2].resolve(latest);
    ASSERT_EQ(root->screen(), RootScreen::gate);
    EXPECT_FALSE(latest->isDisposed());

    const auto replacement = test::makeOfflineController();
    AuthGate* shownGate = gate();
    // The gate disposes the controller it held and starts the new one, which is why the
    // replacement reaches signedOut without further calls.
    shownGate->setController(replacement);
    EXPECT_TRUE(latest->isDisposed());
    EXPECT_FALSE(replacement->isDisposed());
    EXPECT_EQ(replacement->state().stage, account::AccountStage::signedOut);
    // Treating this as a change would dispose the very controller the gate goes on showing.
    shownGate->setController(replacement);
    EXPECT_FALSE(replacement->isDisposed()) << "the same controller again changes nothing";

    root.reset();
    EXPECT_TRUE(replacement->isDisposed());
}

TEST(AuthGateScreens, StageAndLocalViewPickTheScreen)
{
    using account::AccountStage;
    using root::GateScreen;
    struct Case {
        AccountStage stage;
        bool localView;
        GateScreen screen;
    };
    // The stage decides first: checking and restoring show loading, and signedIn shows the
    // workspace, whatever the local view says. The local view matters only in the stages between,
    // where it puts the local workspace in place of the sign-in screen.
    const Case cases[] = {
        {AccountStage::checking, false, GateScreen::loading},
        {AccountStage::checking, true, GateScreen::loading},
        {AccountStage::restoring, true, GateScreen::loading},
        {AccountStage::signedOut, false, GateScreen::signIn},
        {AccountStage::submitting, true, GateScreen::localWorkspace},
        {AccountStage::emailSent, true, GateScreen::localWorkspace},
        {AccountStage::signedIn, true, GateScreen::workspace},
        {AccountStage::signedIn, false, GateScreen::workspace},
    };
    for (const Case& c : cases) {
        // The stage is converted to int because a scoped enum has no stream output of its own.
        SCOPED_TRACE(testing::Message() << int(c.stage) << " local " << c.localView);
        EXPECT_EQ(root::gateScreenFor(c.stage, c.localView), c.screen);
    }
    EXPECT_NE(root::gateLoadingStatus(AccountStage::checking), root::gateLoadingStatus(AccountStage::restoring));
    EXPECT_EQ(root::gateLoadingStatus(AccountStage::checking), u"로그인 상태를 확인하고 있습니다.");
}

TEST(AuthGateScreens, TheNoticeHoldsTheMessagesThereAreAndALinkMessageReachesTheSignInScreen)
{
    test::RootFakes fakes;
    const auto controller = test::makeOfflineController();
    auto gate = std::make_unique<AuthGate>(controller, fakes.services());
    // Builds the inputs anew on each call, so it reads the controller's messages as they are at
    // that moment.
    const auto noticeOf = [&] { return account::translatedNotice(account::workspaceAccountInputs(controller).notices); };
    EXPECT_FALSE(noticeOf().has_value()) << "no messages, no notice";

    controller->reportLinkFailed();
    const std::optional<QString> notice = noticeOf();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(*notice, *controller->linkMessage());
    // The gate already shows its sign-in screen here, so the label is found without any change of
    // screen.
    auto* label = gate->slot()->current()->findChild<QLabel*>(QStringLiteral("login-link-message"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), *controller->linkMessage()) << "the shown sign-in screen takes the message in place";
    // The gate goes before the events are drained, while the controller is still held by this
    // test.
    gate.reset();
    test::finishPendingEvents();
}

TEST(AuthGateScreens, TheLocalViewComesAndGoesFromTheSignInScreen)
{
    test::RootFakes fakes;
    const auto controller = test::makeOfflineController();
    auto owned = std::make_unique<AuthGate>(controller, fakes.services());
    AuthGate& gate = *owned;
    ASSERT_EQ(gate.screen(), root::GateScreen::signIn);
    // Kept only to compare addresses later; nothing is read through it once the screen has left.
    QWidget* signIn = gate.slot()->current();

    gate.showLocalView();
    ASSERT_EQ(gate.screen(), root::GateScreen::localWorkspace);
    FakeWorkspacePage* page = fakes.lastPage();
    ASSERT_EQ(gate.slot()->current(), page);
    EXPECT_TRUE(page->request.inputs.localMode);
    EXPECT_FALSE(page->request.inputs.account.has_value());

    // The page's sign-in action leads back to the gate, which drops the local view; the
    // controller's stage has not changed, so the sign-in screen is picked again.
    page->request.inputs.signIn();
    EXPECT_FALSE(gate.isLocalView());
    EXPECT_EQ(gate.screen(), root::GateScreen::signIn);
    EXPECT_EQ(gate.slot()->current()->objectName(), u"sign-in-screen");
    EXPECT_NE(gate.slot()->current(), signIn) << "a fresh sign-in screen";
    EXPECT_FALSE(controller->isDisposed()) << "leaving the local view keeps the controller";
    owned.reset();
    EXPECT_TRUE(controller->isDisposed()) << "the gate disposes its controller when it goes";
    test::finishPendingEvents();
}

} // namespace

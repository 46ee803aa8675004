// The root over the real account services and the local auth server: the gate follows a sign-up into
// the signed-in workspace, hands it the account and its actions, and after a sign-out shows the sign-in
// screen only once the workspace's writes have finished.

#include "account/account_fixture.h"
#include "account/workspace_account.h"
#include "root/app_root.h"
#include "root/auth_gate.h"
#include "root/root_fakes.h"
#include "root/screen_slot.h"
#include "support/local_auth_server.h"
#include "support/run_task.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace dorvalink;
using account::AccountStage;

namespace {

TEST(SignedInRoot, SignUpOpensTheAccountsWorkspaceAndSignOutWaitsForItsWrites)
{
    test::LocalAuthServer server;
    test::AccountTestBackend backend(server.address(), server.publishableKey());
    test::RootFakes fakes;
    // Only the start of the account services is replaced by the real one; the workspace pages stay
    // fakes, so the test still decides when their writes finish.
    root::RootServices services = fakes.services();
    services.beginAccountServices = account::beginAccountServices;
    root::AppRoot appRoot(services);

    // The real start needs the event loop, so this waits for the gate instead of settling a
    // promise.
    ASSERT_TRUE(QTest::qWaitFor([&] { return appRoot.screen() == root::RootScreen::gate; }, 10'000));
    auto* gate = qobject_cast<root::AuthGate*>(appRoot.slot()->current());
    ASSERT_NE(gate, nullptr);
    const std::shared_ptr<account::AccountController> controller = gate->controller();
    EXPECT_EQ(controller, appRoot.state().accountController());
    EXPECT_TRUE(appRoot.state().hasIncomingLinkSubscription());
    ASSERT_TRUE(test::waitForStage(*controller, AccountStage::signedOut));
    EXPECT_EQ(gate->screen(), root::GateScreen::signIn);

    // Set before signing in, because the workspace page is made as soon as the stage becomes
    // signedIn.
    fakes.holdNextWrites = true;
    test::runTask(controller->submitCredentials(QStringLiteral("root@example.co"), QStringLiteral("first-pass1"), true));
    ASSERT_TRUE(test::waitForStage(*controller, AccountStage::signedIn));
    ASSERT_EQ(gate->screen(), root::GateScreen::workspace);
    // A guarded pointer, since the page is deleted before the test ends.
    const QPointer<test::FakeWorkspacePage> page = fakes.lastPage();
    ASSERT_EQ(gate->slot()->current(), page.data());
    // Refers into the page, so it must not be used after the writes are released below.
    const workspace::WorkspaceScreenInputs& inputs = page->request.inputs;
    ASSERT_TRUE(inputs.account.has_value());
    EXPECT_EQ(inputs.account->email, u"root@example.co");
    EXPECT_FALSE(inputs.localMode);
    EXPECT_FALSE(inputs.isPasswordRecoveryPending());
    EXPECT_EQ(page->request.controller, controller);
    // The page reaches the account's actions through the controller.
    const account::WorkspaceAccountInputs account = account::workspaceAccountInputs(page->request.controller);
    EXPECT_TRUE(account.notices.isEmpty());

    // The sign-out completes while the page's writes are still held, so it does not wait for them;
    // only the change of screen does.
    test::runTask(account.signOut());
    EXPECT_EQ(controller->state().stage, AccountStage::signedOut);
    // screen() names the screen picked for the stage, while the slot's current() is the widget
    // still on display. The two differ until the writes finish.
    EXPECT_EQ(gate->screen(), root::GateScreen::signIn);
    EXPECT_EQ(gate->slot()->current(), page.data()) << "the workspace stays until its writes are done";
    ASSERT_NE(gate->slot()->waiting(), nullptr);
    EXPECT_EQ(gate->slot()->waiting()->objectName(), u"sign-in-screen");

    // Swaps the screens within this call; the old page then waits for its deferred delete, which
    // the next lines deliver.
    page->writes.resolve();
    EXPECT_EQ(gate->slot()->current()->objectName(), u"sign-in-screen");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
}

} // namespace

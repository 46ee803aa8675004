// The account flows end to end against the local auth server (tools/auth_server): the controller, the
// service, the client and the secure store, reached under the official https address.
#include "account/account_fixture.h"
#include "account/auth_api_error.h"
#include "account/remembered_login.h"
#include "account/workspace_account.h"
#include "platform/incoming_links.h"
#include "root/auth_gate.h"
#include "support/local_auth_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::account;
using namespace std::chrono_literals;
using platform::InMemorySecureStore;
using Stage = AccountStage;

namespace {

const QString kPassword = QStringLiteral("first-pass1");
const QString kRememberedKey = QString::fromLatin1(RememberedLoginStore::kItemKey);

// One running app with its server, backend, root and controller. The member order matters: the
// backend's initialiser reads the server's address and key, so the server comes first. Destruction
// runs the other way, so the controller and the root let go before the backend shuts down, and the
// server goes last.
class AccountFlow {
public:
    explicit AccountFlow(test::LocalAuthServer::Options options = {}, AuthClientOptions tuning = {})
        : server(options), backend(server.address(), server.publishableKey(), std::move(tuning))
    {
        controller = test::startSignedInFlow(root);
    }

    // Signs up (confirmed at once) and ends signed in.
    void signUp(const QString& email, const QString& password = kPassword)
    {
        test::runTask(controller->submitCredentials(email, password, true));
        // An ASSERT in a helper returns from the helper alone. After a failure here the calling
        // test still goes on to its next line, which is why the message describes the state at
        // this point.
        ASSERT_TRUE(test::waitForStage(*controller, Stage::signedIn)) << describe();
    }

    // Submits without waiting for a stage, because some callers expect a refusal. A caller that
    // expects success waits for signedIn itself.
    void signInWith(const QString& email, const QString& password, bool remember = false)
    {
        test::runTask(controller->submitCredentials(email, password, false, remember));
    }

    void signOut() { test::runTask(controller->signOut()); }

    // Follows the latest mail of that kind as the user would, and hands its link to the app.
    void openMail(const QString& type, const QString& email)
    {
        // Waits for the mail, since the server may record it after the request has been answered.
        // An empty result means that none came.
        const std::optional<QUrl> link = server.waitForMail(type, email);
        ASSERT_TRUE(link) << "no " << type.toStdString() << " mail";
        const QUrl callback = server.followMailLink(*link);
        // Checks that the server sent the browser back to the app's own scheme. A refused link
        // that ended on a web page would stop here and not be handed to the app.
        ASSERT_EQ(callback.scheme(), u"dorvalink"_qs) << callback.toString().toStdString();
        platform::deliverIncomingLink(callback);
    }

    std::string describe() const
    {
        const AccountState& state = controller->state();
        return "stage " + std::to_string(int(state.stage)) + " message " +
               state.message.value_or(u"(none)"_qs).toStdString();
    }

    test::LocalAuthServer server;
    test::AccountTestBackend backend;
    test::FakeAccountRoot root;
    std::shared_ptr<AccountController> controller;
};

} // namespace

TEST(AccountFlows, StartsSignedOutWithoutASessionAndGoesStraightToTheAccountWithOne)
{
    AccountFlow flow;
    ASSERT_TRUE(test::waitForStage(*flow.controller, Stage::signedOut));
    EXPECT_EQ(flow.controller->state().message, std::nullopt);
    flow.signUp(u"keeper@example.co"_qs);

    // The first controller is disposed before the backend is replaced, so the two runs do not act
    // on the same store side by side.
    flow.controller->dispose();
    flow.backend.restartApp();
    // A new root holds no controller and no started services, so this start has nothing left over
    // from the first run except the secure store.
    test::FakeAccountRoot root;
    auto controller = test::runTask(startAccountServices(root));
    // The recorder is attached between building and starting the controller, which is why
    // startSignedInFlow is not used here. Attached later, it would miss `checking`.
    test::StageRecorder recorder(*controller);
    controller->startAccountController();
    ASSERT_TRUE(test::waitForStage(*controller, Stage::signedIn));
    // The exact list shows that signedOut is not passed on the way: with a stored session the
    // sign-in form does not appear for a moment first.
    EXPECT_EQ(recorder.stages, (std::vector<Stage>{Stage::checking, Stage::restoring, Stage::signedIn}));
    EXPECT_EQ(controller->state().account->user.email, u"keeper@example.co"_qs);
}

TEST(AccountFlows, AStoredSessionThatCannotBeReadAsksToSignInAgainUntilSomebodySignsIn)
{
    const QString sessionKey = QString::fromLatin1(AuthClient::kSessionKey);
    // The two rounds fail at different points. In one the store refuses to read, in the other it
    // hands out text that is not a whole session; both must end in the same message.
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged session" : "unreadable store");
        AccountFlow flow;
        flow.controller->dispose();
        auto& store = *flow.backend.store;
        // The item is readable JSON with a version and an access token but no refresh token,
        // expiry or user, so it fails as a session and not as JSON.
        if (damaged)
            store.put(sessionKey, u"{\"version\":1,\"access_token\":\"a\"}"_qs);
        else
            store.setFailing(InMemorySecureStore::Operation::read, true);
        // The client made at the start has already looked in the store. Only a fresh one reads the
        // item again and meets the failure prepared above.
        flow.backend.restartApp();
        test::FakeAccountRoot root;
        // Replaces the controller inside `flow`, so that signUp and signOut below act on the
        // restarted app and not on the disposed controller.
        flow.controller = test::startSignedInFlow(root);
        ASSERT_TRUE(test::waitForStage(*flow.controller, Stage::signedOut));
        EXPECT_EQ(flow.controller->state().message, u"로그인 상태를 확인하지 못했습니다. 다시 로그인해주세요."_qs);

        // In the damaged round reads were not failing, so this changes nothing there.
        store.setFailing(InMemorySecureStore::Operation::read, false);
        flow.signUp(u"again@example.co"_qs);
        flow.signOut();
        flow.controller->dispose();
        // Starts once more over the same root and the same client. The failed read was settled by
        // the sign-in and sign-out in between, so its message must not come back with a new
        // controller.
        flow.controller = test::startSignedInFlow(root);
        ASSERT_TRUE(test::waitForStage(*flow.controller, Stage::signedOut));
        EXPECT_EQ(flow.controller->state().message, std::nullopt);
    }
}

TEST(AccountFlows, SignUpSignsInAtOnceOrWaitsForTheMailedConfirmation)
{
    {
        AccountFlow flow;
        // With nothing stored the controller has already reached signedOut when the recorder is
        // made, so the list begins there and not with `checking`.
        test::StageRecorder recorder(*flow.controller);
        // The spaces around the address are deliberate: the account checked below must have the
        // trimmed form.
        flow.signUp(u"  instant@example.co "_qs);
        EXPECT_EQ(recorder.stages,
                  (std::vector<Stage>{Stage::signedOut, Stage::submitting, Stage::restoring, Stage::signedIn}));
        EXPECT_EQ(flow.controller->state().account->user.email, u"instant@example.co"_qs);
    }
    {
        AccountFlow flow({.confirmSignups = true});
        ASSERT_TRUE(test::waitForStage(*flow.controller, Stage::signedOut));
        test::runTask(flow.controller->submitCredentials(u"later@example.co"_qs, kPassword, true));
        // Read without a wait, because the task sets this stage itself before it ends. No client
        // event is needed for it, unlike signedIn.
        EXPECT_EQ(flow.controller->state().stage, Stage::emailSent);
        EXPECT_EQ(flow.controller->state().mode, AccountMode::signUp);
        EXPECT_EQ(flow.controller->state().message,
                  u"확인 메일을 보냈습니다. 처음 한 번만 이메일에서 가입을 확인해주세요."_qs);
        // Unconfirmed, the password does not sign in yet.
        flow.signInWith(u"later@example.co"_qs, kPassword);
        EXPECT_EQ(flow.controller->state().message, u"가입 확인 메일을 먼저 확인해주세요."_qs);

        flow.openMail(u"signup"_qs, u"later@example.co"_qs);
        ASSERT_TRUE(test::waitForStage(*flow.controller, Stage::signedIn)) << flow.describe();
        // A confirmation link goes through the same intake as a reset link. It must sign in
        // without leaving a link message and without opening the password reset.
        EXPECT_FALSE(flow.controller->linkMessage());
        EXPECT_FALSE(flow.controller->passwordRecovery());
    }
}

TEST(AccountFlows, SignInLinksGoOnlyToKnownAddressesAndOnlyTheInstallationThatAskedCanUseThem)
{
    AccountFlow flow;
    flow.signUp(u"linked@example.co"_qs);
    flow.signOut();

    test::runTask(flow.controller->requestSignInLink(u"stranger@example.co"_qs));
    // The request is refused, so the stage returns to signedOut while the mode stays on magicLink
    // and keeps the user on the form they used. The text says that mail sign-in is unavailable,
    // not that the address is unknown.
    EXPECT_EQ(flow.controller->state().stage, Stage::signedOut);
    EXPECT_EQ(flow.controller->state().mode, AccountMode::magicLink);
    EXPECT_EQ(flow.controller->state().message, u"현재 이메일 로그인을 사용할 수 없습니다. 관리자에게 문의해주세요."_qs);

    test::runTask(flow.controller->requestSignInLink(u"linked@example.co"_qs));
    EXPECT_EQ(flow.controller->state().stage, Stage::emailSent);
    EXPECT_EQ(flow.controller->state().message,
              u"로그인 링크를 보냈습니다. 메일에서 링크를 열면 앱으로 돌아옵니다."_qs);

    // Opened where no verifier is kept (another installation): refused, nothing signed in.
    const QString verifier = *flow.backend.store->peek(QString::fromLatin1(AuthClient::kVerifierKey));
    // Taking the verifier away puts this store in the position of another installation. The mail
    // and its link are still good, so the exchange can fail for this reason alone.
    test::runTask(flow.backend.store->remove(QString::fromLatin1(AuthClient::kVerifierKey)));
    flow.openMail(u"magiclink"_qs, u"linked@example.co"_qs);
    // The stage does not move when a link is refused, so the message is the one sign that the link
    // has been handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow.controller->linkMessage().has_value(); }));
    EXPECT_EQ(flow.controller->state().stage, Stage::emailSent);
    EXPECT_EQ(flow.controller->linkMessage(),
              u"인증 링크를 확인하지 못했습니다. 이 앱에서 새 링크를 요청하고 가장 최근 메일의 링크를 열어주세요."_qs);

    // A fresh link here signs in and clears the message; links elsewhere are ignored.
    platform::deliverIncomingLink(QUrl(u"https://example.co/login-callback?code=x"_qs));
    // This link has the app's scheme but another host; the one before has the callback's name
    // under https. A check of only one half would let one of them through.
    platform::deliverIncomingLink(QUrl(u"dorvalink://other?code=x"_qs));
    test::runTask(flow.controller->requestSignInLink(u"linked@example.co"_qs));
    // Each request stores a verifier of its own. The link of the first mail belongs to the old one
    // and would not be accepted with this one, hence the message's advice to open the latest mail.
    EXPECT_NE(*flow.backend.store->peek(QString::fromLatin1(AuthClient::kVerifierKey)), verifier);
    flow.openMail(u"magiclink"_qs, u"linked@example.co"_qs);
    ASSERT_TRUE(test::waitForStage(*flow.controller, Stage::signedIn)) << flow.describe();
    // Awaited apart from the stage, so the test does not depend on which of the two changes first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !flow.controller->linkMessage(); }));
}

TEST(AccountFlows, ALinkCarryingTokensNeverBecomesASession)
{
    AccountFlow flow;
    ASSERT_TRUE(test::waitForStage(*flow.controller, Stage::signedOut));
    // The tokens sit in the fragment and there is no code to exchange. Adopting them would sign
    // the app in to whatever session the sender of the link chose, and type=recovery would open
    // the password reset as well.
    platform::deliverIncomingLink(QUrl(
        u"dorvalink://login-callback#access_token=forged&refresh_token=forged&expires_in=3600&type=recovery"_qs));
    // Waiting for the message proves that the link was handled before the checks below. Without it
    // they would pass simply because nothing had happened yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow.controller->linkMessage().has_value(); }));
    EXPECT_EQ(flow.controller->state().stage, Stage::signedOut);
    EXPECT_FALSE(flow.controller->passwordRecovery());
}

TEST(AccountFlows, AResetLinkSignsInForRecoveryAndTheNewPasswordIsSetWithoutTheOldOne)
{
    AccountFlow flow;
    flow.signUp(u"forgetful@example.co"_qs);
    flow.signOut();

    test::runTask(flow.controller->requestPasswordReset(u"forgetful@example.co"_qs));
    EXPECT_EQ(flow.controller->state().message, u"비밀번호 재설정 메일을 보냈습니다."_qs);
    flow.openMail(u"recovery"_qs, u"forgetful@example.co"_qs);
    ASSERT_TRUE(test::waitForStage(*flow.controller, Stage::signedIn)) << flow.describe();
    // Signing in and marking the recovery are separate changes, so each has its own wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow.controller->passwordRecovery(); }));

    // The workspace's reset dialog sets it through the inputs the gate hands the workspace.
    const WorkspaceAccountInputs inputs = workspaceAccountInputs(flow.controller);
    // This field is a plain value, copied when the inputs were made. It does not follow the
    // controller afterwards.
    EXPECT_TRUE(inputs.passwordRecoveryPending);
    EXPECT_EQ(inputs.account->user.email, u"forgetful@example.co"_qs);
    // The workspace itself asks the gate's inputs whenever it checks for releases, so it sees the end.
    const workspace::WorkspaceScreenInputs screenInputs = root::signedInWorkspaceInputs(flow.controller);
    EXPECT_TRUE(screenInputs.isPasswordRecoveryPending());
    // The current password is left empty, and the last argument asks for the recovery route. That
    // route works only while a recovery is pending.
    EXPECT_EQ(test::runTask(inputs.changePassword(QString(), u"second-pass2"_qs, true)), std::nullopt);
    EXPECT_FALSE(flow.controller->passwordRecovery());
    // The inputs are built again here because the earlier ones are a snapshot. screenInputs is not
    // rebuilt: it asks the controller at each call, so the same object must now answer false.
    EXPECT_FALSE(workspaceAccountInputs(flow.controller).passwordRecoveryPending);
    EXPECT_FALSE(screenInputs.isPasswordRecoveryPending());
    // The same kind of call is refused once the recovery is used up: one reset link allows one new
    // password, and the user must open a link again for another.
    EXPECT_EQ(test::runTask(flow.controller->changePassword(QString(), u"third-pass3"_qs, true)),
              u"복구 링크를 다시 열어 본인 확인을 완료해주세요."_qs);

    flow.signOut();
    // The old password is tried first. Its refusal shows that the server really replaced the
    // password and did not merely accept the new one as well.
    flow.signInWith(u"forgetful@example.co"_qs, kPassword);
    EXPECT_EQ(flow.controller->state().message, u"이메일 또는 비밀번호가 맞지 않습니다."_qs);
    flow.signInWith(u"forgetful@example.co"_qs, u"second-pass2"_qs);
    ASSERT_TRUE(test::waitForStage(*flow.controller, Stage::signedIn)) << flow.describe();
}

TEST(AccountFlows, PasswordChangeAnswersWithTheMessageOfEachRefusal)
{
    AccountFlow flow;
    flow.signUp(u"changer@example.co"_qs);
    struct Case {
        const char* name;
        QString current;
        QString next;
        // Empty means that the change is accepted; otherwise this is the exact text of the
        // refusal.
        std::optional<QString> message;
    };
    // The order of the rows matters. Each refusal leaves kPassword in force for the next row, so
    // the accepted change has to come last; a row after it would fail for a wrong current
    // password. "short1" has 6 characters and misses the minimum of 8, while "only-letters" has 12
    // and so gets past the length check to be refused as weak.
    const Case cases[] = {
        {"short", kPassword, u"short1"_qs, u"비밀번호는 8자 이상이어야 합니다."_qs},
        {"no current password", QString(), u"second-pass2"_qs, u"현재 비밀번호를 입력해주세요."_qs},
        {"wrong current password", u"not-the-one1"_qs, u"second-pass2"_qs, u"현재 비밀번호가 맞지 않습니다."_qs},
        {"same password", kPassword, kPassword,
         u"새 비밀번호가 이전 비밀번호와 같습니다. 다른 비밀번호를 입력해주세요."_qs},
        {"weak password", kPassword, u"only-letters"_qs, u"더 안전한 비밀번호를 사용해주세요."_qs},
        {"accepted", kPassword, u"second-pass2"_qs, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(test::runTask(flow.controller->changePassword(c.current, c.next)), c.message);
        EXPECT_EQ(flow.controller->state().stage, Stage::signedIn); // a refusal leaves the account as it was
    }
    flow.signOut();
    flow.signInWith(u"changer@example.co"_qs, u"second-pass2"_qs);
    ASSERT_TRUE(test::waitForStage(*flow.controller, Stage::signedIn)) << flow.describe();
}

TEST(AccountFlows, SignOutEndsTheSessionWithoutAMessage)
{
    AccountFlow flow;
    flow.signUp(u"leaver@example.co"_qs);
    auto client = test::runTask(AccountBackend::instance().initializedClient(AccountBackend::instance().validateConfig()));
    // Copied before the sign-out, because afterwards the client has no session to read it from.
    const QString refreshToken = client->currentSession()->refreshToken;
    // Subscribed before the sign-out, so its event cannot be missed.
    test::ClientAnnouncements announcements;
    flow.signOut();
    EXPECT_EQ(flow.controller->state().stage, Stage::signedOut);
    EXPECT_EQ(flow.controller->state().message, std::nullopt);
    ASSERT_TRUE(announcements.waitFor(AuthEvent::signedOut)); // the client's own signed-out event changes nothing more
    EXPECT_EQ(flow.controller->state().message, std::nullopt);
    EXPECT_FALSE(flow.backend.store->peek(QString::fromLatin1(AuthClient::kSessionKey)));

    // The backend ended the session: its refresh token is no longer good anywhere.
    auto elsewhere = std::make_shared<InMemorySecureStore>();
    AuthSession copy;
    // Only the refresh token in this copy is real. The access token is made up and expiresAt is
    // one second into 1970, so the session can be of use only if the backend still accepts the
    // refresh token.
    copy.accessToken = u"x"_qs;
    copy.refreshToken = refreshToken;
    copy.expiresAt = 1;
    copy.expiresIn = 3600;
    copy.user = {u"someone"_qs, QString()};
    elsewhere->put(QString::fromLatin1(AuthClient::kSessionKey), storedSessionText(copy));
    auto other = flow.backend.makeClient(elsewhere);
    test::runTask(other->initialize());
    EXPECT_THROW(test::runTask(other->refreshSession()), AuthApiError);
}

TEST(AccountFlows, ShortLivedTokensAreRefreshedBeforeTheyExpire)
{
    AccountFlow flow({.accessTokenLifetimeSeconds = 2});
    flow.signUp(u"brief@example.co"_qs);
    auto client = test::runTask(AccountBackend::instance().initializedClient(AccountBackend::instance().validateConfig()));
    // Begins with the token from the sign-up, so three entries mean that at least two refreshes
    // have taken place.
    QStringList accessTokens{client->currentSession()->accessToken};
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The session is checked first because a refused refresh would remove it. A token
            // missed between two looks only makes the wait longer.
            if (client->currentSession() && client->currentSession()->accessToken != accessTokens.last())
                accessTokens.append(client->currentSession()->accessToken);
            return accessTokens.size() >= 3;
        },
        30'000))
        << "tokens seen: " << accessTokens.size() << ", session kept: " << (client->currentSession() ? "yes" : "no")
        << ", stage: " << int(flow.controller->state().stage);
    EXPECT_EQ(flow.controller->state().stage, Stage::signedIn);
    // The change goes through the server with the latest token, so this shows that refreshed
    // tokens are really accepted and not just stored.
    EXPECT_EQ(test::runTask(flow.controller->changePassword(kPassword, u"second-pass2"_qs)), std::nullopt);
}

TEST(AccountFlows, AReusedRefreshTokenEndsTheSessionWithTheExpiredMessage)
{
    AccountFlow flow;
    flow.signUp(u"copied@example.co"_qs);
    auto client = test::runTask(AccountBackend::instance().initializedClient(AccountBackend::instance().validateConfig()));

    // Another installation got hold of this session and refreshed it first: the token here is spent.
    auto elsewhere = std::make_shared<InMemorySecureStore>();
    elsewhere->put(QString::fromLatin1(AuthClient::kSessionKey), storedSessionText(*client->currentSession()));
    auto other = flow.backend.makeClient(elsewhere);
    test::runTask(other->initialize());
    // This refresh has to come first: it spends the token that both clients hold, and the
    // process's client then presents it a second time.
    test::runTask(other->refreshSession());
    EXPECT_THROW(test::runTask(client->refreshSession()), AuthApiError);
    ASSERT_TRUE(test::waitForStage(*flow.controller, Stage::signedOut));
    // A session ended by the backend carries a message, whereas a sign-out by the user leaves it
    // empty.
    EXPECT_EQ(flow.controller->state().message, u"로그인 세션이 만료되었습니다. 다시 로그인해주세요."_qs);
}

TEST(AccountFlows, TheRememberedLoginFollowsSignInsAndPasswordChangesAndItsFailuresOnlyWarn)
{
    AccountFlow flow;
    flow.signUp(u"memory@example.co"_qs);
    flow.signOut();
    auto& store = *flow.backend.store;

    // The address is typed with spaces and remember is on. What is read back below must be the
    // trimmed address.
    flow.signInWith(u" memory@example.co "_qs, kPassword, true);
    ASSERT_TRUE(test::waitForStage(*flow.controller, Stage::signedIn));
    EXPECT_EQ(test::runTask(flow.controller->readRememberedLogin()), (RememberedLogin{u"memory@example.co"_qs, kPassword}));
    EXPECT_FALSE(flow.controller->rememberWarning());

    flow.signOut();
    EXPECT_TRUE(store.peek(kRememberedKey)); // sign-out keeps it
    // Signing in without remember has to delete the saved login. With removal failing the item
    // stays, yet the sign-in itself must succeed and only leave a warning.
    store.setFailing(InMemorySecureStore::Operation::remove, true);
    flow.signInWith(u"memory@example.co"_qs, kPassword, false);
    ASSERT_TRUE(test::waitForStage(*flow.controller, Stage::signedIn));
    EXPECT_EQ(flow.controller->rememberWarning(), u"로그인은 완료됐지만 이전 자동 채움 정보를 지우지 못했습니다."_qs);

    // Removal still fails here and the saved login holds the old password. The change is reported
    // as done, and the warning switches to the text for a password change.
    EXPECT_EQ(test::runTask(flow.controller->changePassword(kPassword, u"second-pass2"_qs)), std::nullopt);
    EXPECT_EQ(flow.controller->rememberWarning(),
              u"비밀번호는 변경됐지만 저장된 로그인 정보를 보안 저장소에서 지우지 못했습니다. 다시 시도해주세요."_qs);
    store.setFailing(InMemorySecureStore::Operation::remove, false);
    // Once the store works again, clearing removes the item and the warning along with it.
    EXPECT_EQ(test::runTask(flow.controller->clearRememberedLogin()), std::nullopt);
    EXPECT_FALSE(store.peek(kRememberedKey));
    EXPECT_FALSE(flow.controller->rememberWarning());

    flow.signOut();
    // Every write to this store now fails, and the session is kept in the same store. The sign-in
    // must complete all the same.
    store.setFailing(InMemorySecureStore::Operation::write, true);
    flow.signInWith(u"memory@example.co"_qs, u"second-pass2"_qs, true);
    ASSERT_TRUE(test::waitForStage(*flow.controller, Stage::signedIn));
    EXPECT_EQ(flow.controller->rememberWarning(),
              u"로그인은 완료됐지만 자동 채움 정보를 보안 저장소에 저장하지 못했습니다."_qs);
    EXPECT_EQ(workspaceAccountInputs(flow.controller).notices,
              QStringList{u"로그인은 완료됐지만 자동 채움 정보를 보안 저장소에 저장하지 못했습니다."_qs})
        << "the workspace shows the warning with the account";
}

// Answers that arrive late, early or in another order, and starts that overlap: the scripted server holds
// each answer until the test lets it go.
#include "account/account_fixture.h"
#include "platform/incoming_links.h"
#include "support/run_task.h"
#include "support/scripted_http_server.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::account;
using platform::InMemorySecureStore;
using test::ScriptedHttpServer;
using test::ScriptedReply;
using Stage = AccountStage;

namespace {

const QString kTokenPath = QStringLiteral("/auth/v1/token");

QByteArray sessionJson(const QString& userId)
{
    return QStringLiteral(R"({"access_token":"a-%1","token_type":"bearer","expires_in":3600,"refresh_token":"r-%1",)"
                          R"("user":{"id":"%1","email":"%1@example.co"}})")
        .arg(userId)
        .toUtf8();
}

ScriptedReply sessionFor(const QString& userId)
{
    return ScriptedReply::json(200, sessionJson(userId));
}

// A signed-out controller on a server that holds token requests until the test answers them, while
// sign-outs get their 204 at once. `backend` takes its address from `server`, so `server` has to
// stay declared before it.
struct Scripted {
    Scripted() : backend(server.baseUrl(), QStringLiteral("sb_publishable_key"))
    {
        server.setHandler("POST", kTokenPath, [](const auto&) { return ScriptedReply::held(); });
        server.setHandler("POST", u"/auth/v1/logout"_qs, [](const auto&) { return ScriptedReply::text(204, "text/plain", ""); });
        controller = test::startSignedInFlow(root);
        EXPECT_TRUE(test::waitForStage(*controller, Stage::signedOut));
    }

    // Reads the user from the backend's client, not from the controller, so that a test can
    // compare the two; nullopt means the client has no session.
    std::optional<QString> clientUserId()
    {
        auto client = test::runTask(AccountBackend::instance().initializedClient(AccountBackend::instance().validateConfig()));
        const auto session = client->currentSession();
        return session ? std::optional<QString>(session->user.id) : std::nullopt;
    }

    ScriptedHttpServer server;
    test::AccountTestBackend backend;
    test::FakeAccountRoot root;
    std::shared_ptr<AccountController> controller;
};

} // namespace

// Both sign-ins are under way before either is answered. Whichever answer comes last decides the
// user, and the controller has to end on the same user as the client.
TEST(AccountConcurrency, TwoSignInsAnsweredInEitherOrderEndWithTheUserTheClientHolds)
{
    for (const bool secondFirst : {false, true}) {
        SCOPED_TRACE(secondFirst ? "second answered first" : "first answered first");
        Scripted s;
        // Created before the sign-ins, so that it is there for the announcements of both.
        test::ClientAnnouncements announcements;
        auto first = s.controller->submitCredentials(u"u1@example.co"_qs, u"password1"_qs, false);
        auto second = s.controller->submitCredentials(u"u2@example.co"_qs, u"password2"_qs, false);
        ASSERT_TRUE(s.server.waitForHeld(2));
        // The two requests can reach the server in either order, so the email in the first held
        // one tells which user belongs to which position.
        const bool firstIsU1 = s.server.heldRequest(0).json().object().value(u"email").toString() == u"u1@example.co";
        const QString users[2] = {firstIsU1 ? u"u1"_qs : u"u2"_qs, firstIsU1 ? u"u2"_qs : u"u1"_qs};
        // With secondFirst this is {1, 0}: the request at position 1 is answered first, then the
        // one at position 0.
        const int order[2] = {secondFirst ? 1 : 0, secondFirst ? 0 : 1};
        s.server.answerHeld(order[0], sessionFor(users[order[0]]));
        // The client has to hold the first user before the second answer leaves; otherwise the
        // order in which it takes the two sessions would be left open.
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.clientUserId() == users[order[0]]; }));
        // Position 0 in both rounds: an answered request leaves the held list, so the remaining
        // one has moved to the front.
        s.server.answerHeld(0, sessionFor(users[order[1]]));
        test::runTask(std::move(first));
        test::runTask(std::move(second));
        // The client's last announcement has reached the controller; a load it started ends signed in.
        ASSERT_TRUE(announcements.waitFor(AuthEvent::signedIn, users[order[1]]));
        ASSERT_TRUE(test::waitForStage(*s.controller, Stage::signedIn));
        EXPECT_EQ(s.controller->state().stage, Stage::signedIn);
        EXPECT_EQ(s.controller->state().account->user.id, s.clientUserId());
        EXPECT_EQ(s.clientUserId(), users[order[1]]);
    }
}

// Signs out from inside the changed signal, at the moment the stage becomes restoring, so that the
// sign-out falls in the middle of the account load that the sign-in began.
TEST(AccountConcurrency, ALoadOvertakenBySignOutChangesNothing)
{
    Scripted s;
    std::vector<Stage> stages;
    // Also serves as the flag that the sign-out has begun: a later notification in the restoring
    // stage does not start another.
    std::optional<QCoro::Task<void>> signOutDuringLoad;
    QObject::connect(s.controller.get(), &AccountController::changed, s.controller.get(), [&] {
        stages.push_back(s.controller->state().stage);
        if (s.controller->state().stage == Stage::restoring && !signOutDuringLoad)
            signOutDuringLoad = s.controller->signOut();
    });
    auto signIn = s.controller->submitCredentials(u"u1@example.co"_qs, u"password1"_qs, false);
    ASSERT_TRUE(s.server.waitForHeld(1));
    s.server.answerHeld(0, sessionFor(u"u1"_qs));
    test::runTask(std::move(signIn));
    // The sign-in task may end before the load has announced itself, so the test waits until the
    // handler has stored the sign-out task.
    ASSERT_TRUE(QTest::qWaitFor([&] { return signOutDuringLoad.has_value(); }));
    test::runTask(std::move(*signOutDuringLoad));
    QCoreApplication::processEvents(); // the overtaken load's turn, if it has not come yet
    EXPECT_EQ(s.controller->state().stage, Stage::signedOut);
    // `stages` has the stage of each notification, so a signedIn that appeared briefly and was
    // replaced would be counted here, though the final state no longer shows it.
    EXPECT_EQ(std::count(stages.begin(), stages.end(), Stage::signedIn), 0);
    EXPECT_EQ(s.controller->state().message, std::nullopt);
}

TEST(AccountConcurrency, AnswersAfterSignOutOrDisposeChangeNothing)
{
    {
        SCOPED_TRACE("password change answered after sign-out");
        Scripted s;
        auto signIn = s.controller->submitCredentials(u"u1@example.co"_qs, u"password1"_qs, false);
        ASSERT_TRUE(s.server.waitForHeld(1));
        s.server.answerHeld(0, sessionFor(u"u1"_qs));
        test::runTask(std::move(signIn));
        ASSERT_TRUE(test::waitForStage(*s.controller, Stage::signedIn));

        // Changing the password first signs in again with the current one, on the same held token
        // path, which leaves a gap for the sign-out.
        auto change = s.controller->changePassword(u"password1"_qs, u"password2"_qs);
        ASSERT_TRUE(s.server.waitForHeld(1)); // the re-authentication
        test::runTask(s.controller->signOut());
        // The answer is a valid session for u1. The change still has to end with the message about
        // an expired session, and the client must not take the session up.
        s.server.answerHeld(0, sessionFor(u"u1"_qs));
        EXPECT_EQ(test::runTask(std::move(change)),
                  u"로그인 세션이 만료되었습니다. 새 이메일 재설정 링크를 요청해주세요."_qs);
        QCoreApplication::processEvents(); // what the late answer queued: an announcement, had the client taken it
        EXPECT_EQ(s.controller->state().stage, Stage::signedOut);
        EXPECT_EQ(s.clientUserId(), std::nullopt);
        // The new password would travel in this PUT, so an empty list shows that the change
        // stopped after the re-authentication.
        EXPECT_TRUE(s.server.requestsTo("PUT", u"/auth/v1/user"_qs).isEmpty());
    }
    {
        SCOPED_TRACE("sign-in and mail answered after dispose");
        Scripted s;
        // The mail request has a path of its own, which the shared setup does not hold.
        s.server.setHandler("POST", u"/auth/v1/otp"_qs, [](const auto&) { return ScriptedReply::held(); });
        auto link = s.controller->requestSignInLink(u"u1@example.co"_qs);
        ASSERT_TRUE(s.server.waitForHeld(1));
        const AccountState before = s.controller->state();
        int notifications = 0;
        // Connected after the sign-in link request has gone out, so the counter covers dispose()
        // itself and what follows it.
        QObject::connect(s.controller.get(), &AccountController::changed, [&] { ++notifications; });
        s.controller->dispose();
        s.server.answerHeld(0, ScriptedReply::json(200, "{}"));
        test::runTask(std::move(link));
        QCoreApplication::processEvents(); // what the late answer queued
        EXPECT_EQ(s.controller->state(), before);
        EXPECT_EQ(notifications, 0);
    }
}

TEST(AccountConcurrency, OverlappingStartsInitialiseOnceAndSubscribeOnce)
{
    ScriptedHttpServer server;
    test::AccountTestBackend backend(server.baseUrl(), u"sb_publishable_key"_qs);
    // The slow store keeps the first start waiting on its read while the second one begins;
    // without the delay the two might not overlap.
    backend.store->setDelay(std::chrono::milliseconds(30));
    test::FakeAccountRoot root;
    const AccountServicesStart first = beginAccountServices(root);
    const AccountServicesStart second = beginAccountServices(root);
    // Neither start has finished here, which shows that they do overlap.
    EXPECT_FALSE(AccountBackend::instance().isInitialized());
    // runTask takes a task, so a small coroutine awaits the start. The parameter is passed by
    // value because the coroutine needs its own copy while it is suspended.
    const auto waitFor = [](AccountServicesStart start) -> QCoro::Task<std::shared_ptr<AccountController>> {
        co_return co_await start;
    };
    auto one = test::runTask(waitFor(first));
    auto two = test::runTask(waitFor(second));
    // Each start yields its own controller, yet the store is read once and one link subscription
    // is kept: the client and the subscription are shared.
    EXPECT_NE(one, two);
    EXPECT_TRUE(AccountBackend::instance().isInitialized());
    EXPECT_EQ(backend.store->count(InMemorySecureStore::Operation::read), 1);
    EXPECT_EQ(root.subscriptionsKept, 1);

    // A retry later builds a new controller on the same client.
    auto retried = test::runTask(startAccountServices(root));
    EXPECT_NE(retried, two);
    EXPECT_EQ(root.controller, retried);
    EXPECT_EQ(backend.store->count(InMemorySecureStore::Operation::read), 1);
    EXPECT_EQ(root.subscriptionsKept, 1);
    EXPECT_TRUE(server.requests().isEmpty());
}

// The configuration is checked before anything else happens, so the failed start leaves no store
// read, no client, no controller and no link subscription behind.
TEST(AccountBootstrap, AnUnusableConfigurationFailsBeforeTheClientIsTouched)
{
    auto store = std::make_shared<InMemorySecureStore>();
    AccountBackendSetup setup;
    setup.config = [] { return validateBackendConfig(BackendSettings{u"http://abc.supabase.co"_qs, u"key"_qs, false}); };
    setup.secureStore = [store] { return std::shared_ptr<platform::SecureStore>(store); };
    AccountBackend::instance().install(setup);
    test::FakeAccountRoot root;
    EXPECT_THROW(test::runTask(startAccountServices(root)), BackendConfigError);
    EXPECT_EQ(store->count(InMemorySecureStore::Operation::read), 0);
    EXPECT_FALSE(AccountBackend::instance().isInitialized());
    EXPECT_EQ(root.controllersSet, 0);
    EXPECT_FALSE(root.hasIncomingLinkSubscription());
    // The setup was installed by hand on the process-wide instance, without AccountTestBackend, so
    // the test has to take it down itself or it would stay for the next one.
    AccountBackend::instance().shutdown();
}

// Follows one link from its arrival before the services exist, through a start that begins in
// local mode, to a signed-in controller that a second start delivers.
TEST(AccountLinks, ALinkBeforeAnyListenerIsKeptAndOneInLocalModeStartsTheServices)
{
    ScriptedHttpServer server;
    test::AccountTestBackend backend(server.baseUrl(), u"sb_publishable_key"_qs);
    server.setHandler("POST", kTokenPath, [](const auto&) { return sessionFor(u"u1"_qs); });
    // The code in the link is exchanged together with a verifier saved earlier. It is put in the
    // store here because no sign-in link was requested in this test, and the request is checked
    // for it below.
    backend.store->put(QString::fromLatin1(AuthClient::kVerifierKey), u"verifier-for-test-0123456789abcdef0123456789"_qs);

    // The app was started by the link: nobody listens yet.
    platform::deliverIncomingLink(QUrl(u"dorvalink://login-callback?code=c1"_qs));
    test::FakeAccountRoot root;
    root.localMode = true;
    auto controller = test::runTask(startAccountServices(root)); // subscribes: the kept link goes out now
    controller->startAccountController();
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.adoptions == 1; }));
    EXPECT_FALSE(root.localMode);
    ASSERT_TRUE(root.bootstrap);
    const auto waitFor = [](AccountServicesStart start) -> QCoro::Task<std::shared_ptr<AccountController>> {
        co_return co_await start;
    };
    // The link made the root begin a start of its own. Its controller, not the one from the
    // local-mode start, is the one that signs in.
    auto adopted = test::runTask(waitFor(*root.bootstrap));
    adopted->startAccountController();
    ASSERT_TRUE(test::waitForStage(*adopted, Stage::signedIn));
    const auto exchange = server.requestsTo("POST", kTokenPath).first();
    EXPECT_EQ(exchange.json().object().value(u"code_verifier").toString(),
              u"verifier-for-test-0123456789abcdef0123456789"_qs);

    // Links of other addresses are ignored: no exchange begins (its first step reads the verifier) and no
    // request goes out.
    const auto before = server.requests().size();
    // Both baselines are taken after the sign-in has finished, so a rise can only come from the
    // two links below.
    const int verifierReads = backend.store->count(InMemorySecureStore::Operation::read);
    // This link has login-callback as its path under https, where the accepted one has it as the
    // host of the app's own scheme; the next has the right scheme but another host.
    platform::deliverIncomingLink(QUrl(u"https://dorvalink.app/login-callback?code=c2"_qs));
    platform::deliverIncomingLink(QUrl(u"dorvalink://settings?code=c3"_qs));
    QCoreApplication::processEvents(); // the root hears both
    EXPECT_EQ(backend.store->count(InMemorySecureStore::Operation::read), verifierReads);
    EXPECT_EQ(server.requests().size(), before);
    EXPECT_EQ(root.adoptions, 1);
}

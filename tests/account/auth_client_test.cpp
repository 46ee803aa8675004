// The Auth API client against the scripted server: restoring, refreshing, PKCE, and servers that fail
// in every way a network can.
#include "account/account_service.h"
#include "account/auth_api_error.h"
#include "account/auth_client.h"
#include "account/pkce.h"
#include "platform/in_memory_secure_store.h"
#include "support/routed_network_access.h"
#include "support/run_task.h"
#include "support/scripted_http_server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::account;
using namespace std::chrono_literals;
using platform::InMemorySecureStore;
using test::ScriptedHttpServer;
using test::ScriptedReply;

namespace {

const QString kSessionKey = QString::fromLatin1(AuthClient::kSessionKey);
const QString kVerifierKey = QString::fromLatin1(AuthClient::kVerifierKey);
const QString kTokenPath = QStringLiteral("/auth/v1/token");

QByteArray sessionJson(const QString& userId, const QString& access, const QString& refresh, qint64 expiresIn = 3600)
{
    return QStringLiteral(R"({"access_token":"%1","token_type":"bearer","expires_in":%2,"refresh_token":"%3",)"
                          R"("user":{"id":"%4","email":"%4@example.co"}})")
        .arg(access)
        .arg(expiresIn)
        .arg(refresh, userId)
        .toUtf8();
}

// A session whose expiry the server states itself.
QByteArray sessionJson(const QString& userId, const QString& access, qint64 expiresIn, qint64 expiresAt)
{
    // Builds on the overload above, which states no expires_at, and adds that field. The refresh
    // token is derived from the access token: "a1" comes with "r-a1".
    QJsonObject session = QJsonDocument::fromJson(sessionJson(userId, access, u"r-"_qs + access, expiresIn)).object();
    session.insert(u"expires_at"_qs, expiresAt);
    return QJsonDocument(session).toJson(QJsonDocument::Compact);
}

AuthSession storedSession(const QString& userId, qint64 expiresAt)
{
    // The fixed token names differ from the ones the scripted replies use, so a test can tell a
    // restored session from one the server sent.
    AuthSession session;
    session.accessToken = QStringLiteral("stored-access");
    session.refreshToken = QStringLiteral("stored-refresh");
    session.tokenType = QStringLiteral("bearer");
    session.expiresAt = expiresAt;
    session.expiresIn = 3600;
    session.user = AuthUser{userId, userId + u"@example.co"_qs};
    return session;
}

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// A client with its own store and scripted server, recording what it announces. The server and
// store are made by the member initialisers, so both exist when the constructor body builds the
// client. The subscription's callback holds `this`, so the object must not be moved.
struct ClientUnderTest {
    explicit ClientUnderTest(platform::HttpLimits limits = {}, AuthClientOptions options = {})
    {
        options.baseUrl = QUrl(QStringLiteral("https://dorvalinktest.supabase.co"));
        options.publishableKey = QStringLiteral("sb_publishable_key");
        client = std::make_shared<AuthClient>(
            std::move(options), store, networkAuthTransport(test::networkAccessRoutedTo(server.baseUrl()), limits));
        // Subscribed before any test calls initialize(), so the initialSession event is recorded
        // as well.
        subscription = client->onAuthStateChange([this](const AuthStateChange& change) { events.push_back(change); });
    }

    std::vector<AuthEvent> eventKinds() const
    {
        std::vector<AuthEvent> kinds;
        for (const AuthStateChange& change : events)
            kinds.push_back(change.event);
        return kinds;
    }

    void signIn(const QString& userId)
    {
        // The reply is queued before the request goes out. For "u1" the session has the access
        // token "a-u1" and the refresh token "r-u1", which later checks rely on.
        server.queueReply("POST", kTokenPath, ScriptedReply::json(200, sessionJson(userId, u"a-"_qs + userId, u"r-"_qs + userId)));
        test::runTask(client->signInWithPassword(userId + u"@example.co"_qs, QStringLiteral("password1")));
    }

    ScriptedHttpServer server;
    std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<AuthClient> client;
    AuthSubscription subscription;
    std::vector<AuthStateChange> events;
};

// Runs the task and gives the kind of its AccountAuthError. Other exceptions pass through and fail
// the test by themselves. If nothing is thrown, the failure is recorded here, and the value
// returned is only there to end the function.
AccountAuthFailure failureOf(QCoro::Task<void> task)
{
    try {
        test::runTask(std::move(task));
    } catch (const AccountAuthError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "the request did not fail";
    return AccountAuthFailure::requestRejected;
}

} // namespace

TEST(AuthClient, RestoresTheStoredSessionAtStartWithoutTheNetwork)
{
    ClientUnderTest t;
    // An hour of life is left, so no refresh is due and the request list can be expected to stay
    // empty.
    t.store->put(kSessionKey, storedSessionText(storedSession(u"u1"_qs, nowSeconds() + 3600)));
    test::runTask(t.client->initialize());
    ASSERT_TRUE(t.client->currentSession());
    EXPECT_EQ(t.client->currentSession()->user.id, u"u1"_qs);
    EXPECT_TRUE(t.events.empty()); // announced from the event loop, not inside the call
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.events.empty(); }));
    EXPECT_EQ(t.eventKinds(), std::vector<AuthEvent>{AuthEvent::initialSession});
    EXPECT_TRUE(t.server.requests().isEmpty());

    // A second initialisation does nothing: it reads nothing and announces nothing from the event loop.
    test::runTask(t.client->initialize());
    QCoreApplication::processEvents();
    EXPECT_EQ(t.events.size(), 1u);
    // One read covers both initialisations.
    EXPECT_EQ(t.store->count(InMemorySecureStore::Operation::read), 1);
}

TEST(AuthClient, AnExpiredStoredSessionIsRestoredAndThenRefreshedInTheBackground)
{
    ClientUnderTest t;
    t.store->put(kSessionKey, storedSessionText(storedSession(u"u1"_qs, nowSeconds() - 10)));
    // Queued before initialize(), because the client starts this refresh by itself as soon as it
    // sees the expired session.
    t.server.queueReply("POST", kTokenPath, ScriptedReply::json(200, sessionJson(u"u1"_qs, u"a2"_qs, u"r2"_qs)));
    test::runTask(t.client->initialize());
    // initialize() does not wait for the refresh: at this point the expired session is already in
    // use, with its old token.
    EXPECT_EQ(t.client->currentSession()->accessToken, u"stored-access"_qs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.client->currentSession()->accessToken == u"a2"; }));
    const auto refresh = t.server.requests().first();
    EXPECT_EQ(refresh.query().queryItemValue(u"grant_type"_qs), u"refresh_token"_qs);
    EXPECT_EQ(refresh.json().object().value(u"refresh_token").toString(), u"stored-refresh"_qs);
    // The store is awaited separately, as the new session can be in memory before it has been
    // saved.
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.store->peek(kSessionKey)->contains(u"\"a2\""); }));
}

TEST(AuthClient, ADamagedStoredSessionIsDeletedAndAnUnreadableStoreIsNoSession)
{
    {
        ClientUnderTest t;
        // The text lacks a refresh token, an expiry and a user, so no session can be made of it.
        // Unlike the failed read below, this is reason to delete it.
        t.store->put(kSessionKey, u"{\"version\":1,\"access_token\":\"x\"}"_qs);
        test::runTask(t.client->initialize());
        EXPECT_FALSE(t.client->currentSession());
        EXPECT_FALSE(t.store->peek(kSessionKey));
    }
    {
        ClientUnderTest t;
        t.store->put(kSessionKey, storedSessionText(storedSession(u"u1"_qs, nowSeconds() + 3600)));
        t.store->setFailing(InMemorySecureStore::Operation::read, true);
        test::runTask(t.client->initialize());
        EXPECT_FALSE(t.client->currentSession());
        EXPECT_TRUE(t.store->peek(kSessionKey)); // a failed read deletes nothing
    }
}

TEST(AuthClient, TwoRefreshesMakeOneRequest)
{
    ClientUnderTest t;
    t.signIn(u"u1"_qs);
    // The first refresh request waits for the test; another one would be answered at once, with other tokens.
    t.server.queueReply("POST", kTokenPath, ScriptedReply::held());
    t.server.setHandler("POST", kTokenPath,
                        [](const auto&) { return ScriptedReply::json(200, sessionJson(u"u1"_qs, u"a3"_qs, u"r3"_qs)); });
    // Both refreshes are started before the event loop gets to deal with an answer, so the second
    // finds the first still under way and must share its result.
    auto first = t.client->refreshSession();
    auto second = t.client->refreshSession();
    ASSERT_TRUE(t.server.waitForHeld(1));
    t.server.answerHeld(0, ScriptedReply::json(200, sessionJson(u"u1"_qs, u"a2"_qs, u"r2"_qs)));
    // A second request would have been answered with a3, so a2 from both tasks shows that one
    // answer served the two.
    EXPECT_EQ(test::runTask(std::move(first)).accessToken, u"a2"_qs);
    EXPECT_EQ(test::runTask(std::move(second)).accessToken, u"a2"_qs);
    EXPECT_EQ(t.server.requestsTo("POST", kTokenPath).size(), 2); // the sign-in and one refresh
}

TEST(AuthClient, ARefusedRefreshDropsTheSessionAndOtherFailuresKeepIt)
{
    struct Case {
        const char* name;
        ScriptedReply reply;
        bool dropped;
    };
    // The line runs between a server that refuses the token and one that merely cannot answer now.
    // A 400 for a used token and a 403 end the session. A rate limit, a server error, a broken
    // connection or a 200 that is no session say nothing about the token, so the user stays signed
    // in.
    const Case cases[] = {
        {"refresh token already used", ScriptedReply::json(400, R"({"code":400,"error_code":"refresh_token_already_used"})"),
         true},
        {"forbidden", ScriptedReply::json(403, R"({"msg":"no"})"), true},
        {"rate limited", ScriptedReply::json(429, R"({"code":429,"error_code":"over_request_rate_limit"})"), false},
        {"server error", ScriptedReply::json(500, R"({"msg":"oops"})"), false},
        {"gateway", ScriptedReply::text(503, "text/html", "<html>down</html>"), false},
        {"hang up", ScriptedReply::hangUp(), false},
        {"garbage", ScriptedReply::text(200, "text/html", "<html>hello</html>"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientUnderTest t;
        t.signIn(u"u1"_qs);
        // Set after the sign-in, whose own queued reply has been used by then, so this answer
        // reaches the refresh.
        t.server.setHandler("POST", kTokenPath, [&](const auto&) { return c.reply; });
        EXPECT_ANY_THROW(test::runTask(t.client->refreshSession()));
        EXPECT_EQ(!t.client->currentSession(), c.dropped);
        if (c.dropped) {
            // The event is announced from the event loop, after the refresh has already failed, so
            // it needs a wait.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !t.events.empty() && t.events.back().event == AuthEvent::signedOut; }));
            EXPECT_FALSE(t.store->peek(kSessionKey));
        } else {
            EXPECT_TRUE(t.store->peek(kSessionKey));
        }
    }
}

TEST(AuthClient, AShortLivedSessionIsRefreshedBeforeItExpires)
{
    AuthClientOptions options;
    // Far longer than the two seconds the tokens live. Taken as it stands, it would make each new
    // token due for a refresh the moment it arrived.
    options.refreshMargin = 60s;
    ClientUnderTest t({}, options);
    int refreshes = 0;
    // The sign-in uses the same path with another grant type and is not counted, so it gets a0 and
    // r0, and the first refresh gets a1 and r1. With a lifetime of 2 and a margin of 1, a refresh
    // comes about one second after each token.
    t.server.setHandler("POST", kTokenPath, [&](const test::RecordedRequest& request) {
        if (request.query().queryItemValue(u"grant_type"_qs) == u"refresh_token")
            ++refreshes;
        // Two-second tokens: the margin shrinks to half the lifetime.
        return ScriptedReply::json(200, sessionJson(u"u1"_qs, QStringLiteral("a%1").arg(refreshes),
                                                    QStringLiteral("r%1").arg(refreshes), 2));
    });
    test::runTask(t.client->signInWithPassword(u"u1@example.co"_qs, u"password1"_qs));
    // The second refresh shows that a refreshed session schedules the next one, and not just the
    // session from the sign-in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes >= 2; }, 10'000));
    EXPECT_EQ(t.client->currentSession()->user.id, u"u1"_qs);
}

TEST(AuthClient, ARefreshThatFallsDueWhileTheLastOneIsStillSavingRunsOnceThatOneSettles)
{
    const qint64 now = 1'700'000'000;
    AuthClientOptions options;
    // The clock stands still, so what falls due depends on the sessions alone and not on how fast
    // the test runs.
    options.clock = [now] { return now; };
    ClientUnderTest t({}, options);
    t.signIn(u"u1"_qs);
    int refreshes = 0;
    t.server.setHandler("POST", kTokenPath, [&](const test::RecordedRequest&) {
        ++refreshes;
        // The first refreshed session was issued in the second before ours: it ends one second from now, inside
        // its one-second margin, so its own refresh is due at once. The next one lives an hour.
        const qint64 lifetime = refreshes == 1 ? 2 : 3600;
        // In the first refresh the lifetime of 2 gives an expires_at of now + 1. Less the margin
        // of 1 that is `now`, so the next refresh is due at once. In the second, 3600 gives now +
        // 3599.
        return ScriptedReply::json(200, sessionJson(u"u1"_qs, QStringLiteral("a%1").arg(refreshes), lifetime,
                                                    now + lifetime - 1));
    });
    // Keeps the save of the refreshed session pending, which holds the first refresh open until
    // releaseAnswers().
    t.store->holdAnswers();
    auto first = t.client->refreshSession();
    // The event arrives although the save has not finished, so the new session is already in use
    // while the task is still open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.events.empty() && t.events.back().event == AuthEvent::tokenRefreshed; }));
    QCoreApplication::processEvents(); // the due refresh comes while the first still saves its session
    // The due refresh must wait: it may not send a second request while the first has not settled.
    EXPECT_EQ(refreshes, 1);
    t.store->releaseAnswers();
    EXPECT_EQ(test::runTask(std::move(first)).accessToken, u"a1"_qs);

    // Waiting must not mean dropping it. If the timer had fired and been forgotten, the count
    // would stay at 1 and the session would run out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes == 2; })) << "the due refresh never ran";
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.client->currentSession()->accessToken == u"a2"; }));
}

TEST(AuthService, ServersThatAreDownSlowOrConfusedGiveTheMessagesTheScreensShow)
{
    using enum AccountAuthFailure;
    struct Case {
        const char* name;
        ScriptedReply reply;
        AccountAuthFailure kind;
    };
    // A server that gives no usable answer counts as unavailable, whether it is silent, cuts off
    // or sends a page where a session belongs. The two error pages differ by status: a 502 comes
    // from a gateway and is unavailable, while a 500 is an answer from the server and counts as a
    // rejection. The last row has an error code, which gives the precise kind.
    const Case cases[] = {
        {"silent", ScriptedReply::silent(), unavailable},
        {"dripping", ScriptedReply::drip(QByteArray(500, ' '), 25ms), unavailable},
        {"hanging up", ScriptedReply::hangUp(), unavailable},
        {"html page", ScriptedReply::text(200, "text/html", "<!doctype html><p>maintenance"), unavailable},
        {"bad json", ScriptedReply::json(200, R"({"access_token":)"), unavailable},
        {"json without a session", ScriptedReply::json(200, R"({"hello":"world"})"), unavailable},
        {"oversized", ScriptedReply::json(200, QByteArray(4096, ' ')), unavailable},
        {"gateway html", ScriptedReply::text(502, "text/html", "<html>bad gateway</html>"), unavailable},
        {"error page", ScriptedReply::text(500, "text/html", "<html>error</html>"), requestRejected},
        {"refusal", ScriptedReply::json(400, R"({"code":400,"error_code":"invalid_credentials","msg":"no"})"),
         invalidCredentials},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Allows 400 ms and 1024 bytes. The silent reply runs into the first limit, and the
        // oversized one, with 4096 bytes, into the second.
        ClientUnderTest t({400ms, 1024});
        t.server.setHandler("POST", kTokenPath, [&](const auto&) { return c.reply; });
        AccountService service(t.client);
        EXPECT_EQ(failureOf(service.signInWithPassword(u"u1@example.co"_qs, u"password1"_qs)), c.kind);
        EXPECT_FALSE(service.currentUser());
    }
}

TEST(AuthService, RedirectsAreNotFollowed)
{
    ClientUnderTest t;
    const QByteArray elsewhere = t.server.baseUrl().toEncoded() + "/auth/v1/elsewhere";
    // A 307 keeps the method and the body, so following it would send the password on to the other
    // address. That address would answer with a valid session, so a client that followed would end
    // up signed in as "intruder".
    t.server.setHandler("POST", kTokenPath, [&](const auto&) { return ScriptedReply::redirect(307, elsewhere); });
    t.server.setHandler("POST", u"/auth/v1/elsewhere"_qs, [](const auto&) {
        return ScriptedReply::json(200, sessionJson(u"intruder"_qs, u"a"_qs, u"r"_qs));
    });
    AccountService service(t.client);
    EXPECT_EQ(failureOf(service.signInWithPassword(u"u1@example.co"_qs, u"password1"_qs)),
              AccountAuthFailure::requestRejected);
    EXPECT_TRUE(t.server.requestsTo("POST", u"/auth/v1/elsewhere"_qs).isEmpty());
    EXPECT_FALSE(service.currentUser());
}

TEST(AuthService, MailRequestsCarryTheChallengeOfTheStoredVerifierAndTheCallbackLink)
{
    ClientUnderTest t;
    AccountService service(t.client);
    // The service asks for mail at a different path from the token requests, so the exchange
    // further down is still the first request to the token path.
    t.server.queueReply("POST", u"/auth/v1/otp"_qs, ScriptedReply::json(200, "{}"));
    test::runTask(service.sendSignInLink(u"u1@example.co"_qs));
    const auto otp = t.server.requestsTo("POST", u"/auth/v1/otp"_qs).first();
    const QJsonObject body = otp.json().object();
    const QString verifier = *t.store->peek(kVerifierKey);
    // 43 characters is the shortest verifier that PKCE allows, the length of 32 bytes in unpadded
    // base64url.
    EXPECT_GE(verifier.size(), 43);
    // The stored text is hashed whole, since the verifier of a sign-in link carries no mark. The
    // recovery verifier below has to be cut at the slash first.
    EXPECT_EQ(body.value(u"code_challenge").toString(), QString::fromLatin1(pkceChallengeFor(verifier.toLatin1())));
    EXPECT_EQ(body.value(u"code_challenge_method").toString(), u"s256"_qs);
    // The default of true makes a missing field fail as well. The request has to say outright that
    // no new user may be created.
    EXPECT_EQ(body.value(u"create_user").toBool(true), false);
    EXPECT_EQ(otp.query().queryItemValue(u"redirect_to"_qs, QUrl::FullyDecoded), u"dorvalink://login-callback"_qs);
    EXPECT_EQ(otp.header("apikey"), QByteArray("sb_publishable_key"));
    EXPECT_EQ(otp.header("x-supabase-api-version"), QByteArray("2024-01-01"));

    // A reset mail replaces the verifier and marks it, so its code comes back as a recovery.
    t.server.queueReply("POST", u"/auth/v1/recover"_qs, ScriptedReply::json(200, "{}"));
    test::runTask(service.sendPasswordResetEmail(u"u1@example.co"_qs));
    const QString recoveryVerifier = *t.store->peek(kVerifierKey);
    EXPECT_NE(recoveryVerifier, verifier);
    t.server.queueReply("POST", kTokenPath, ScriptedReply::json(200, sessionJson(u"u1"_qs, u"a"_qs, u"r"_qs)));
    // Nothing in the server's reply speaks of a recovery, so this answer can only come from the
    // mark kept with the verifier.
    EXPECT_EQ(test::runTask(service.exchangeCode(u"the-code"_qs)), u"passwordRecovery"_qs);
    const auto exchange = t.server.requestsTo("POST", kTokenPath).first();
    EXPECT_EQ(exchange.query().queryItemValue(u"grant_type"_qs), u"pkce"_qs);
    EXPECT_EQ(exchange.json().object().value(u"auth_code").toString(), u"the-code"_qs);
    // The mark is for the app alone: the server gets just the part before the slash, which is what
    // the challenge was made from.
    EXPECT_EQ(exchange.json().object().value(u"code_verifier").toString(), recoveryVerifier.section(u'/', 0, 0));
    EXPECT_FALSE(t.store->peek(kVerifierKey)); // used once
    EXPECT_EQ(service.currentUser()->id, u"u1"_qs);

    // Without a verifier nothing is sent.
    const auto before = t.server.requests().size();
    // The exchange above has used up the verifier, so this one fails before a request is made and
    // the count stays the same.
    EXPECT_THROW(test::runTask(service.exchangeCode(u"another"_qs)), AuthApiError);
    EXPECT_EQ(t.server.requests().size(), before);
}

TEST(AuthClient, AFailedSignInKeepsTheSessionAndAnAnswerAfterSignOutIsNotAdopted)
{
    ClientUnderTest t;
    t.signIn(u"u1"_qs);
    const QString stored = *t.store->peek(kSessionKey);
    t.server.queueReply("POST", kTokenPath, ScriptedReply::json(400, R"({"code":400,"error_code":"invalid_credentials"})"));
    EXPECT_THROW(test::runTask(t.client->signInWithPassword(u"u2@example.co"_qs, u"wrong-pass1"_qs)), AuthApiError);
    EXPECT_EQ(t.client->currentSession()->user.id, u"u1"_qs);
    // The stored text is compared whole, so a failed attempt may not rewrite even a part of it.
    EXPECT_EQ(t.store->peek(kSessionKey), stored);

    t.server.queueReply("POST", kTokenPath, ScriptedReply::held());
    // This sign-in is under way before the sign-out begins, and its answer is held back until the
    // sign-out is complete.
    auto late = t.client->signInWithPassword(u"u2@example.co"_qs, u"password2"_qs);
    ASSERT_TRUE(t.server.waitForHeld(1));
    t.server.queueReply("POST", u"/auth/v1/logout"_qs, ScriptedReply::text(204, "text/plain", ""));
    test::runTask(t.client->signOut());
    // The sign-out ends the session of u1, because u2 has not been adopted while its answer is
    // still held.
    EXPECT_EQ(t.server.requestsTo("POST", u"/auth/v1/logout"_qs).first().header("authorization"),
              QByteArray("Bearer a-u1"));
    t.server.answerHeld(0, ScriptedReply::json(200, sessionJson(u"u2"_qs, u"a-u2"_qs, u"r-u2"_qs)));
    // The late task ends without an exception although its session is thrown away. Adopting it
    // would sign the user in again right after they had signed out.
    test::runTask(std::move(late));
    EXPECT_FALSE(t.client->currentSession());
    EXPECT_FALSE(t.store->peek(kSessionKey));
}

TEST(AuthClient, SignOutForgetsTheSessionHereEvenWhenTheBackendCannotBeReached)
{
    // The short time limit keeps the wait for the silent server brief. The size limit of 1 MiB
    // plays no part here.
    ClientUnderTest t({400ms, 1 << 20});
    t.signIn(u"u1"_qs);
    t.server.setHandler("POST", u"/auth/v1/logout"_qs, [](const auto&) { return ScriptedReply::silent(); });
    // The caller learns that the backend was not reached, but the session in memory and in the
    // store is gone all the same. A user without a network must be able to sign out.
    EXPECT_THROW(test::runTask(t.client->signOut()), AuthUnavailableError);
    EXPECT_FALSE(t.client->currentSession());
    EXPECT_FALSE(t.store->peek(kSessionKey));

    // A session the backend already ended is no failure.
    t.signIn(u"u1"_qs);
    t.server.setHandler("POST", u"/auth/v1/logout"_qs, [](const auto&) {
        return ScriptedReply::json(403, R"({"code":"session_not_found"})");
    });
    // An exception from runTask would fail the test, so the 403 for a missing session has to be
    // taken as success.
    test::runTask(t.client->signOut());
    EXPECT_FALSE(t.client->currentSession());
}

TEST(AuthClient, APasswordUpdateCarriesTheSessionTokenAndKeepsTheSession)
{
    ClientUnderTest t;
    EXPECT_THROW(test::runTask(t.client->updatePassword(u"new-pass1"_qs)), AuthApiError); // no session: nothing sent
    EXPECT_TRUE(t.server.requests().isEmpty());

    t.signIn(u"u1"_qs);
    // The reply is a bare user without tokens. The client has to put it into the session it holds:
    // the address changes while the access token stays a-u1.
    t.server.queueReply("PUT", u"/auth/v1/user"_qs,
                        ScriptedReply::json(200, R"({"id":"u1","email":"renamed@example.co"})"));
    test::runTask(t.client->updatePassword(u"new-pass1"_qs));
    const auto update = t.server.requestsTo("PUT", u"/auth/v1/user"_qs).first();
    // The token in this header tells the server whose password to change, as the body checked
    // below is looked at only for the new password.
    EXPECT_EQ(update.header("authorization"), QByteArray("Bearer a-u1"));
    EXPECT_EQ(update.json().object().value(u"password").toString(), u"new-pass1"_qs);
    EXPECT_EQ(t.client->currentSession()->accessToken, u"a-u1"_qs);
    EXPECT_EQ(t.client->currentSession()->user.email, u"renamed@example.co"_qs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.events.empty() && t.events.back().event == AuthEvent::userUpdated; }));
}

TEST(AuthService, ReauthenticationNeedsAUserWithAnEmailAndTheSameUserBack)
{
    ClientUnderTest t;
    AccountService service(t.client);
    // Nobody is signed in yet, so there is no address to check the password against.
    EXPECT_EQ(failureOf(service.reauthenticate(u"password1"_qs)), AccountAuthFailure::invalidCredentials);

    AuthSession noEmail = storedSession(u"u1"_qs, nowSeconds() + 3600);
    // A session without an address has a user but nothing to sign in with, so it is refused in the
    // same way.
    noEmail.user.email.clear();
    t.store->put(kSessionKey, storedSessionText(noEmail));
    test::runTask(t.client->initialize());
    EXPECT_EQ(failureOf(service.reauthenticate(u"password1"_qs)), AccountAuthFailure::invalidCredentials);
    // Covers both refusals above: neither of them sent the password anywhere.
    EXPECT_TRUE(t.server.requests().isEmpty());

    t.signIn(u"u1"_qs);
    // The password is accepted, but the session belongs to another user. Success from the server
    // is not enough; the id must match the user who is signed in.
    t.server.queueReply("POST", kTokenPath, ScriptedReply::json(200, sessionJson(u"someone-else"_qs, u"a"_qs, u"r"_qs)));
    EXPECT_EQ(failureOf(service.reauthenticate(u"password1"_qs)), AccountAuthFailure::invalidCredentials);
    // The last token request is the reauthentication, as the sign-in came before it. It must use
    // the address from the session.
    EXPECT_EQ(t.server.requestsTo("POST", kTokenPath).last().json().object().value(u"email").toString(),
              u"u1@example.co"_qs);
}

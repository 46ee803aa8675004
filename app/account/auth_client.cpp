/*
 * Keeps one backend session in memory and in the secure store, and runs the requests that create,
 * renew, change or end it. AuthClient forwards to a shared Core that running requests hold too, so
 * they can finish after the client is gone. A session from the backend enters through adopt, the
 * stored one through initialize. Because answers arrive late, a generation counter and a sign-out
 * counter decide whether an answer may still change the session. Listeners are called from the
 * event loop, not inside the call that caused the event.
 */
#include "account/auth_client.h"

#include "account/auth_api_error.h"
#include "account/pkce.h"
#include "common/async.h"
#include "common/errors.h"
#include "common/json.h"
#include "common/listener_list.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <vector>

namespace dorvalink::account {

namespace {

Q_LOGGING_CATEGORY(authLog, "dorvalink.account")

constexpr const char* kApiVersion = "2024-01-01";
// A verifier kept for a password-reset mail carries this mark after a slash.
constexpr const char* kRecoveryMark = "PASSWORD_RECOVERY";
// Ceiling for one timer run, 86400 seconds. A session due later than that is refreshed after a day
// anyway, because the timeout does not check whether it was due.
constexpr qint64 kLongestTimerSeconds = 24 * 60 * 60;
constexpr qint64 kRefreshAfterRefreshSeconds = 1;

// Takes the network manager by value: a coroutine's parameters live in its frame, so the manager
// stays alive until the answer is there, even if the transport that started the request has been
// destroyed.
QCoro::Task<platform::HttpResponse> sendThrough(std::shared_ptr<QNetworkAccessManager> network,
                                                platform::HttpRequest request, platform::HttpLimits limits)
{
    const platform::HttpResponse answer = co_await platform::sendHttpRequest(*network, std::move(request), limits);
    co_return answer;
}

Json emailBody(const QString& email)
{
    Json body = Json::object();
    body["email"] = jsonString(email);
    return body;
}

// Only the challenge goes out with the mail request. The verifier stays in the secure store until
// exchangeCodeForSession sends it along with the mailed code.
void addChallenge(Json& body, const PkcePair& pkce)
{
    body["code_challenge"] = pkce.challenge.toStdString();
    body["code_challenge_method"] = kPkceMethod;
}

// What initialisation found in the secure store: a session, nothing, or something it could not use.
struct StoredSessionRead {
    std::optional<AuthSession> session;
    // Set when the store failed or its text was damaged, as opposed to an empty store; initialize
    // turns it into the unknown sign-in status.
    bool unusable = false;
};

QUrlQuery singleQuery(const char* name, const QString& value)
{
    QUrlQuery query;
    query.addQueryItem(QString::fromLatin1(name), value);
    return query;
}

// The part of an answer the caller needs; anything else in a 2xx answer is unreadable.
AuthSession requireSession(const std::optional<AuthSession>& session)
{
    // Reported as unavailable rather than as a refusal, so a refresh that gets such an answer
    // keeps the session and tries again instead of signing out.
    if (!session)
        throw AuthUnavailableError("the auth server's answer carried no session");
    return *session;
}

} // namespace

// One network manager is made here and shared by the requests of the returned transport. The
// lambda calls a coroutine instead of being one, since a coroutine lambda's captures live only as
// long as the lambda object.
AuthTransport networkAuthTransport(const platform::NetworkAccessFactory& makeNetwork, platform::HttpLimits limits)
{
    std::shared_ptr<QNetworkAccessManager> network = makeNetwork();
    return [network, limits](platform::HttpRequest request) { return sendThrough(network, std::move(request), limits); };
}

// The state and the requests behind AuthClient. It must be owned by a shared_ptr, and the requests
// AuthClient starts take a reference of their own first, so the members stay valid across their
// suspensions.
class AuthClient::Core : public std::enable_shared_from_this<Core> {
public:
    Core(AuthClientOptions options, std::shared_ptr<platform::SecureStore> store, AuthTransport transport)
        : m_options(std::move(options)), m_store(std::move(store)), m_transport(std::move(transport)),
          m_cancelListener(std::make_shared<std::function<void(int)>>())
    {
        // Without a clock the system time is used, in whole seconds, the unit expiresAt is
        // compared in.
        if (!m_options.clock)
            m_options.clock = [] { return QDateTime::currentSecsSinceEpoch(); };
        m_refreshTimer.setSingleShot(true);
        QObject::connect(&m_refreshTimer, &QTimer::timeout, &m_context, [this] { refreshInBackground(); });
    }

    // Runs after construction because weak_from_this is empty until make_shared has finished. The
    // canceller holds the core weakly; as the core owns the canceller, a strong reference would be
    // a cycle and the core would not be freed.
    void attach()
    {
        *m_cancelListener = [weak = weak_from_this()](int id) {
            if (auto core = weak.lock())
                core->m_listeners.remove(id);
        };
    }

    // Requests may keep the core alive past this call. The closed flag then stops announcements,
    // adoption and new timer runs, while a request already sent still hands its result to its
    // caller.
    void close()
    {
        m_closed = true;
        m_refreshTimer.stop();
        m_listeners.clear();
    }

    // ---- state and announcements

    std::optional<AuthSession> session() const { return m_session; }
    bool isInitialized() const { return m_initialized; }
    bool isSignInStatusUnknown() const { return m_signInStatusUnknown; }

    int addListener(std::function<void(const AuthStateChange&)> listener) { return m_listeners.add(std::move(listener)); }
    std::weak_ptr<std::function<void(int)>> canceller() const { return m_cancelListener; }

    void announce(AuthEvent event)
    {
        if (m_closed)
            return;
        // The change carries a copy of the session as it is now, so listeners see the state that
        // belongs to the event even if a later call has moved on. The zero timer lets the running
        // code reach its next return or suspension before listeners can call back into the client.
        QTimer::singleShot(0, &m_context, [weak = weak_from_this(), change = AuthStateChange{event, m_session}] {
            if (auto core = weak.lock())
                core->deliver(change);
        });
    }

    void deliver(const AuthStateChange& change)
    {
        // Checked again because the client may have been closed between the announcement and its
        // delivery.
        if (!m_closed)
            m_listeners.notify(change);
    }

    // ---- initialisation

    QCoro::Task<void> initialize()
    {
        auto self = shared_from_this();
        if (m_initialized)
            co_return;
        // A second caller waits for the read in progress. Otherwise the store would be read twice
        // and initialSession announced twice.
        if (m_initializing) {
            const SharedPromise<void> running = *m_initializing;
            co_await running;
            co_return;
        }
        m_initializing.emplace();
        StoredSessionRead stored = co_await readStoredSession();
        // A sign-in completed while the store was being read wins over the older, stored session.
        if (!m_session && !m_closed) {
            m_signInStatusUnknown = stored.unusable;
            if (stored.session) {
                // An expired session is taken as well: its due time lies in the past, so
                // scheduleRefresh starts the timer at 0 and it is renewed from the event loop.
                m_session = std::move(stored.session);
                ++m_generation;
                scheduleRefresh();
            }
        }
        m_initialized = true;
        announce(AuthEvent::initialSession);
        SharedPromise<void> done = *m_initializing;
        m_initializing.reset();
        done.resolve();
    }

    // Tells a session, an empty store and unusable content apart. A failed read leaves the item in
    // place, since a later start may be able to read it; only damaged text is deleted.
    QCoro::Task<StoredSessionRead> readStoredSession()
    {
        std::optional<QString> stored;
        try {
            stored = co_await m_store->read(QString::fromLatin1(kSessionKey));
        } catch (const std::exception&) {
            qCWarning(authLog, "The stored session could not be read; starting signed out.");
            co_return StoredSessionRead{std::nullopt, true};
        }
        if (!stored)
            co_return StoredSessionRead{};
        try {
            co_return StoredSessionRead{account::readStoredSession(*stored), false};
        } catch (const std::exception&) {
            qCWarning(authLog, "The stored session was damaged and is deleted.");
        }
        // Stands after the handler because C++ allows no co_await inside a catch block.
        co_await removeQuietly(QString::fromLatin1(kSessionKey));
        co_return StoredSessionRead{std::nullopt, true};
    }

    // ---- requests

    QCoro::Task<Json> call(QByteArray method, QString path, QUrlQuery query, std::optional<Json> body,
                           std::optional<QString> bearer)
    {
        platform::HttpRequest request;
        request.method = std::move(method);
        QUrl url = m_options.baseUrl;
        QString basePath = url.path();
        // Trailing slashes are cut first: the base path /base/ becomes /base/auth/v1/token, not a
        // path with a double slash.
        while (basePath.endsWith(u'/'))
            basePath.chop(1);
        url.setPath(basePath + QStringLiteral("/auth/v1") + path);
        url.setQuery(query);
        url.setFragment({});
        request.url = url;
        request.headers.append({"apikey", m_options.publishableKey.toUtf8()});
        request.headers.append({QByteArray("X-Supabase-Api-Version"), QByteArray(kApiVersion)});
        request.headers.append({QByteArray("Accept"), QByteArray("application/json")});
        // Only the password change and the logout pass a token, as they act on an existing
        // session; the other requests carry the publishable key alone.
        if (bearer)
            request.headers.append({"Authorization", "Bearer " + bearer->toUtf8()});
        if (body) {
            request.headers.append({QByteArray("Content-Type"), QByteArray("application/json;charset=UTF-8")});
            request.body = dumpJsonUtf8(*body);
        }

        // A transport failure or an unreadable answer leaves as AuthUnavailableError, a non-2xx
        // status as what authErrorForAnswer makes of it. runRefresh relies on this split to choose
        // between trying again and signing out.
        platform::HttpResponse answer;
        try {
            auto exchange = m_transport(std::move(request));
            answer = co_await std::move(exchange);
        } catch (const platform::HttpTransportError& error) {
            throw AuthUnavailableError(error.what());
        }
        if (answer.status < 200 || answer.status > 299)
            std::rethrow_exception(authErrorForAnswer(answer));
        // A success without content counts as an empty object; parsing the empty text would turn
        // it into a failure.
        if (answer.body.trimmed().isEmpty())
            co_return Json::object();
        try {
            co_return parseJson(answer.body);
        } catch (const FormatError&) {
            throw AuthUnavailableError("the auth server's answer was not JSON");
        }
    }

    QCoro::Task<AuthSession> signInWithPassword(QString email, QString password)
    {
        auto self = shared_from_this();
        // Read before the first suspension, so that a sign-out during the request shows. With 3
        // here and 4 when the answer comes, the session is returned to the caller but not adopted.
        const int epoch = m_signOutEpoch;
        Json body = emailBody(email);
        body["password"] = jsonString(password);
        auto request = call("POST", QStringLiteral("/token"), singleQuery("grant_type", QStringLiteral("password")),
                            std::move(body), std::nullopt);
        const Json answer = co_await std::move(request);
        const AuthSession session = requireSession(readAnswer(answer));
        if (epoch == m_signOutEpoch)
            co_await adopt(session, AuthEvent::signedIn);
        co_return session;
    }

    QCoro::Task<std::optional<AuthSession>> signUp(QString email, QString password, QString redirectTo)
    {
        auto self = shared_from_this();
        const int epoch = m_signOutEpoch;
        // The verifier is stored before the request goes out, so that it is in place when the
        // mailed link is opened.
        const PkcePair pkce = co_await keepNewVerifier(false);
        Json body = emailBody(email);
        body["password"] = jsonString(password);
        addChallenge(body, pkce);
        auto request = call("POST", QStringLiteral("/signup"), singleQuery("redirect_to", redirectTo),
                            std::move(body), std::nullopt);
        const Json answer = co_await std::move(request);
        const std::optional<AuthSession> session = readAnswer(answer);
        // An answer without a session passes as a finished sign-up only if it has an id, as a user
        // object does. Without this check any unrelated JSON would be taken for success.
        if (!session) {
            if (!answer.is_object() || !jsonMember(answer, "id"))
                throw AuthUnavailableError("the auth server's sign-up answer was not understood");
            co_return std::nullopt;
        }
        if (epoch == m_signOutEpoch)
            co_await adopt(*session, AuthEvent::signedIn);
        co_return session;
    }

    QCoro::Task<void> signInWithOtp(QString email, QString redirectTo)
    {
        auto self = shared_from_this();
        const PkcePair pkce = co_await keepNewVerifier(false);
        Json body = emailBody(email);
        // Asking for a sign-in link must not register an unknown address; sign-up has its own
        // request.
        body["create_user"] = false;
        addChallenge(body, pkce);
        auto request = call("POST", QStringLiteral("/otp"), singleQuery("redirect_to", redirectTo), std::move(body),
                            std::nullopt);
        co_await std::move(request);
    }

    QCoro::Task<void> resetPasswordForEmail(QString email, QString redirectTo)
    {
        auto self = shared_from_this();
        // The mark kept with this verifier is how exchangeCodeForSession later recognises the code
        // of a reset mail.
        const PkcePair pkce = co_await keepNewVerifier(true);
        Json body = emailBody(email);
        addChallenge(body, pkce);
        auto request = call("POST", QStringLiteral("/recover"), singleQuery("redirect_to", redirectTo),
                            std::move(body), std::nullopt);
        co_await std::move(request);
    }

    QCoro::Task<CodeExchange> exchangeCodeForSession(QString authCode)
    {
        auto self = shared_from_this();
        const int epoch = m_signOutEpoch;
        const QString verifierKey = QString::fromLatin1(kVerifierKey);
        const std::optional<QString> stored = co_await m_store->read(verifierKey);
        // No request is made without a verifier. The error has the type of a backend refusal, so
        // callers can handle both in one place; a store that fails to read throws its own
        // exception instead.
        if (!stored || stored->isEmpty())
            throw AuthApiError(400, QStringLiteral("flow_state_not_found"));
        // The stored text abc/PASSWORD_RECOVERY gives the verifier abc and a matching mark. Plain
        // abc gives abc and an empty second part, so recovery is false.
        const QString verifier = stored->section(u'/', 0, 0);
        const bool recovery = stored->section(u'/', 1) == QLatin1String(kRecoveryMark);

        Json body = Json::object();
        body["auth_code"] = jsonString(authCode);
        body["code_verifier"] = jsonString(verifier);
        Json answer;
        std::exception_ptr refusal;
        try {
            auto request = call("POST", QStringLiteral("/token"), singleQuery("grant_type", QStringLiteral("pkce")),
                                std::move(body), std::nullopt);
            answer = co_await std::move(request);
        } catch (const AuthApiError&) {
            // Kept for later, because the verifier is removed first and a handler may not contain
            // co_await.
            refusal = std::current_exception();
        }
        // Once the backend has used or refused the code the verifier is of no further use. After a failure
        // to reach the backend it stays (the exception above went on), so the same link can be opened again.
        co_await removeQuietly(verifierKey);
        if (refusal)
            std::rethrow_exception(refusal);
        // Comes after the removal on purpose: the backend has used the code even if its answer
        // carries no session.
        CodeExchange exchange{requireSession(readAnswer(answer)), std::nullopt};
        if (recovery)
            exchange.redirectType = QStringLiteral("passwordRecovery");
        if (epoch == m_signOutEpoch)
            co_await adopt(exchange.session, AuthEvent::signedIn);
        co_return exchange;
    }

    QCoro::Task<AuthUser> updatePassword(QString newPassword)
    {
        auto self = shared_from_this();
        const QString accessToken = co_await validAccessToken();
        // Read after validAccessToken, which may refresh the session and raise the generation.
        // Read earlier, such a refresh would make the check below discard the new user data.
        const int generation = m_generation;
        Json body = Json::object();
        body["password"] = jsonString(newPassword);
        auto request = call("PUT", QStringLiteral("/user"), {}, std::move(body), accessToken);
        const Json answer = co_await std::move(request);
        AuthUser user;
        try {
            user = readAuthUser(answer);
        } catch (const FormatError&) {
            throw AuthUnavailableError("the auth server's user answer was not understood");
        }
        // The user is merged only into the session the request was made with; after a sign-out,
        // another sign-in or a refresh the held session is left alone. The generation is not
        // raised, since the tokens are unchanged and a running refresh must still be accepted.
        if (m_session && generation == m_generation && m_session->user.id == user.id) {
            m_session->user = user;
            announce(AuthEvent::userUpdated);
            co_await persist();
        }
        co_return user;
    }

    // Ends the session here first and tells the backend last, so a dead connection does not keep
    // the user signed in. Connection failures and refusals other than the three below still reach
    // the caller, but by then the local sign-out is done.
    QCoro::Task<void> signOut(SignOutScope scope)
    {
        auto self = shared_from_this();
        // Raised even without a session, because a sign-in may be waiting for its answer and must
        // not take effect after this.
        ++m_signOutEpoch;
        m_signInStatusUnknown = false;
        // Copied before the reset, as the logout request below still has to name the session it
        // ends.
        std::optional<QString> accessToken;
        if (m_session)
            accessToken = m_session->accessToken;
        m_session.reset();
        ++m_generation;
        m_refreshTimer.stop();
        announce(AuthEvent::signedOut);
        co_await persist();
        co_await removeQuietly(QString::fromLatin1(kVerifierKey));
        if (!accessToken)
            co_return;
        const QString scopeName = scope == SignOutScope::global ? QStringLiteral("global") : QStringLiteral("local");
        try {
            auto request = call("POST", QStringLiteral("/logout"), singleQuery("scope", scopeName), std::nullopt,
                                accessToken);
            co_await std::move(request);
        } catch (const AuthApiError& error) {
            // The session had already ended at the backend.
            if (error.status() != 401 && error.status() != 403 && error.status() != 404)
                throw;
        }
    }

    // Callers that arrive while a refresh runs share its promise, so the same refresh token is not
    // sent by several requests at a time.
    QCoro::Task<AuthSession> refreshSession()
    {
        auto self = shared_from_this();
        if (!m_refreshing) {
            m_refreshing.emplace();
            auto run = runRefresh(*m_refreshing);
            (void)run; // settles m_refreshing; tasks start at once
        }
        const SharedPromise<AuthSession> refreshing = *m_refreshing;
        const AuthSession session = co_await refreshing;
        co_return session;
    }

private:
    std::optional<AuthSession> readAnswer(const Json& answer) const
    {
        try {
            return readSessionAnswer(answer, m_options.clock());
        } catch (const FormatError&) {
            throw AuthUnavailableError("the auth server's session was not understood");
        }
    }

    // Session, timer and event are settled before the first suspension; the store write comes
    // last. Code that resumes after adopt therefore finds the write already attempted, and a
    // failed write does not undo the sign-in.
    QCoro::Task<void> adopt(AuthSession session, AuthEvent event)
    {
        if (m_closed)
            co_return;
        m_session = std::move(session);
        m_signInStatusUnknown = false;
        ++m_generation;
        scheduleRefresh();
        announce(event);
        co_await persist();
    }

    QCoro::Task<QString> validAccessToken()
    {
        if (!m_session)
            throw AuthApiError(401, QStringLiteral("session_missing"));
        // With expiresAt 1000 and a margin of 60 the held token is used up to 939. From 940 on a
        // refresh comes first, the same moment scheduleRefresh aims for.
        if (m_session->expiresAt - refreshMarginFor(*m_session) > m_options.clock())
            co_return QString(m_session->accessToken); // a copy: co_return moves from an lvalue
        const AuthSession refreshed = co_await refreshSession();
        co_return QString(refreshed.accessToken);
    }

    qint64 refreshMarginFor(const AuthSession& session) const
    {
        // Half the lifetime caps the margin. With a configured margin of 90, a session of 60
        // seconds would be due from its first second; it gets a margin of 30 instead.
        return std::min<qint64>(m_options.refreshMargin.count(), session.expiresIn / 2);
    }

    // Restarts the one timer, so a newer session replaces the older one's due time. With expiresAt
    // 1000, a margin of 60 and the clock at 900 it waits 40 seconds. A due time in the past is
    // raised to earliestSeconds, and without a session the timer stays stopped.
    void scheduleRefresh(qint64 earliestSeconds = 0)
    {
        m_refreshTimer.stop();
        if (!m_session || m_closed)
            return;
        const qint64 due = m_session->expiresAt - refreshMarginFor(*m_session) - m_options.clock();
        m_refreshTimer.start(std::chrono::seconds(std::clamp<qint64>(due, earliestSeconds, kLongestTimerSeconds)));
    }

    void refreshInBackground()
    {
        if (!m_session || m_closed)
            return;
        // Nobody awaits this task. The shared_ptr parameter keeps the core alive while it runs,
        // and refreshQuietly swallows the failures, which would have no receiver.
        auto run = refreshQuietly(shared_from_this());
        (void)run;
    }

    static QCoro::Task<void> refreshQuietly(std::shared_ptr<Core> core)
    {
        try {
            co_await core->refreshSession();
        } catch (...) {
            // Reported through the session events; a kept session is tried again later.
        }
    }

    QCoro::Task<void> runRefresh(SharedPromise<AuthSession> promise)
    {
        auto self = shared_from_this();
        if (!m_session) {
            finishRefresh();
            promise.reject(std::make_exception_ptr(AuthApiError(401, QStringLiteral("session_missing"))));
            co_return;
        }
        const int generation = m_generation;
        Json body = Json::object();
        body["refresh_token"] = jsonString(m_session->refreshToken);
        std::optional<AuthSession> refreshed;
        // A copy that outlives the handler, because acting on the refusal needs co_await.
        std::optional<AuthApiError> refusal;
        std::exception_ptr failure;
        try {
            auto request = call("POST", QStringLiteral("/token"),
                                singleQuery("grant_type", QStringLiteral("refresh_token")), std::move(body),
                                std::nullopt);
            const Json answer = co_await std::move(request);
            refreshed = requireSession(readAnswer(answer));
        } catch (const AuthApiError& error) {
            refusal = error;
            failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        // A sign-in or sign-out while the answer was on its way has the last word.
        const bool superseded = generation != m_generation;
        // A failure for a replaced session concerns a token no longer held, so it must neither
        // sign out the new session nor change its timer. The waiters still receive it.
        if (failure && !superseded) {
            if (refusal)
                co_await afterRefusedRefresh(*refusal);
            else
                retryRefreshLater();
        }
        // A good answer for a session that has been replaced or ended is thrown away. Its waiters
        // get the error of a missing session, so no caller goes on with the discarded tokens.
        if (!failure && superseded)
            failure = std::make_exception_ptr(AuthApiError(401, QStringLiteral("session_missing")));
        if (!failure)
            co_await adopt(*refreshed, AuthEvent::tokenRefreshed);
        // The promise settles last. With the member cleared first, a waiter that asks for another
        // refresh starts a new one instead of joining the settled promise, and the timer is
        // already set when waiters resume.
        finishRefresh();
        armNextRefresh(!failure);
        if (failure)
            promise.reject(failure);
        else
            promise.resolve(*refreshed);
    }

    void finishRefresh() { m_refreshing.reset(); }

    // After a refresh settled. A refresh that fell due while it ran (a session due at once, say) joined it
    // and spent the timer, so the session now held is timed again; a retry already set stays. Expiry times
    // are whole seconds, so a session just refreshed may look due already: its own refresh then waits a
    // second rather than following at once (over and over, were the server's clock behind ours).
    void armNextRefresh(bool refreshed)
    {
        if (refreshed)
            scheduleRefresh(kRefreshAfterRefreshSeconds);
        else if (!m_refreshTimer.isActive())
            scheduleRefresh();
    }

    QCoro::Task<void> afterRefusedRefresh(const AuthApiError& error)
    {
        // A 400 or 401 rejects the refresh token itself, so repeating the request is pointless. A
        // 429 limits the request rate and a 500 is a server failure; neither condemns the token,
        // so the session is kept and tried again.
        const bool refused = error.status() >= 400 && error.status() < 500 && error.status() != 429;
        if (!refused) {
            retryRefreshLater();
            co_return;
        }
        qCWarning(authLog, "The session could no longer be refreshed (status %d); signing out.", error.status());
        // The sign-out counter is not raised here, unlike in signOut: a password sign-in still
        // waiting for its answer may replace the dropped session.
        m_session.reset();
        ++m_generation;
        m_refreshTimer.stop();
        announce(AuthEvent::signedOut);
        co_await persist();
    }

    // Uses the configured delay instead of the due time, which may already have passed and would
    // start the next attempt at once. armNextRefresh leaves this timer running.
    void retryRefreshLater()
    {
        if (m_session && !m_closed)
            m_refreshTimer.start(m_options.retryDelay);
    }

    // ---- the secure store

    QCoro::Task<PkcePair> keepNewVerifier(bool recovery)
    {
        const PkcePair pkce = makePkcePair();
        // All mail requests use the same store key, so a later request puts its verifier in place
        // of the earlier one's.
        QString value = QString::fromLatin1(pkce.verifier);
        if (recovery)
            value += u'/' + QLatin1String(kRecoveryMark);
        try {
            co_await m_store->write(QString::fromLatin1(kVerifierKey), value);
        } catch (const std::exception&) {
            // The mail still goes out; its link will be refused here and the user asked for a new one.
            qCWarning(authLog, "The sign-in verifier could not be stored; the mailed link will not sign in.");
        }
        co_return pkce;
    }

    // Writes what the session is when the write gets its turn; writes never overtake each other.
    QCoro::Task<void> persist()
    {
        // Set even while another call is writing: that call's loop sees the flag and goes round
        // once more, and this caller waits until the loop has ended.
        m_persistWanted = true;
        if (m_persisting) {
            const SharedPromise<void> running = *m_persisting;
            co_await running;
            co_return;
        }
        m_persisting.emplace();
        auto self = shared_from_this();
        while (m_persistWanted) {
            m_persistWanted = false;
            // Taken anew in each round instead of being passed in. If a sign-out comes while a
            // sign-in is being written, the next round finds no session and removes the item.
            // Several changes during one write share a single further round.
            const std::optional<AuthSession> snapshot = m_session;
            try {
                if (snapshot)
                    co_await m_store->write(QString::fromLatin1(kSessionKey), storedSessionText(*snapshot));
                else
                    co_await m_store->remove(QString::fromLatin1(kSessionKey));
            } catch (const std::exception&) {
                // A failed write is not repeated by itself; the next call of persist tries again
                // with the session held then.
                qCWarning(authLog, "The session could not be kept in the secure store; it lasts until the app ends.");
            }
        }
        SharedPromise<void> done = *m_persisting;
        m_persisting.reset();
        done.resolve();
    }

    QCoro::Task<void> removeQuietly(QString key)
    {
        // A failed removal is only logged, so that it does not replace the result of the sign-out
        // or code exchange that asked for it.
        try {
            co_await m_store->remove(key);
        } catch (const std::exception&) {
            qCWarning(authLog, "An item could not be deleted from the secure store.");
        }
    }

    AuthClientOptions m_options;
    std::shared_ptr<platform::SecureStore> m_store;
    AuthTransport m_transport;
    // Receiver of the timers' calls. It is destroyed with the core, and announcements still
    // waiting are dropped then.
    QObject m_context;
    QTimer m_refreshTimer;
    // Subscriptions hold this weakly, so one that outlives the core finds nothing to call.
    std::shared_ptr<std::function<void(int)>> m_cancelListener;
    ListenerList<AuthStateChange> m_listeners; // closing clears it, so a round ends early

    std::optional<AuthSession> m_session;
    int m_generation = 0;  // raised whenever the session is replaced or dropped
    int m_signOutEpoch = 0; // raised by every sign-out: answers to earlier sign-ins are not adopted
    bool m_initialized = false;
    bool m_signInStatusUnknown = false;
    bool m_closed = false;
    std::optional<SharedPromise<void>> m_initializing;
    std::optional<SharedPromise<AuthSession>> m_refreshing;
    std::optional<SharedPromise<void>> m_persisting;
    // Cleared before each snapshot, so a change made during the write sets it again and is not
    // lost.
    bool m_persistWanted = false;
};

AuthClient::AuthClient(AuthClientOptions options, std::shared_ptr<platform::SecureStore> store,
                       AuthTransport transport)
    : m_core(std::make_shared<Core>(std::move(options), std::move(store), std::move(transport)))
{
    m_core->attach();
}

AuthClient::~AuthClient()
{
    // Releasing the pointer alone would not silence a core that running requests still hold.
    m_core->close();
}

QCoro::Task<void> AuthClient::initialize()
{
    return m_core->initialize();
}

bool AuthClient::isInitialized() const
{
    return m_core->isInitialized();
}

std::optional<AuthSession> AuthClient::currentSession() const
{
    return m_core->session();
}

bool AuthClient::isSignInStatusUnknown() const
{
    return m_core->isSignInStatusUnknown();
}

AuthSubscription AuthClient::onAuthStateChange(std::function<void(const AuthStateChange&)> listener)
{
    const int id = m_core->addListener(std::move(listener));
    // The subscription gets the id and a weak canceller, not the core, so keeping it does not
    // prolong the core's life.
    return AuthSubscription(m_core->canceller(), id);
}

QCoro::Task<AuthSession> AuthClient::signInWithPassword(QString email, QString password)
{
    return m_core->signInWithPassword(std::move(email), std::move(password));
}

QCoro::Task<std::optional<AuthSession>> AuthClient::signUp(QString email, QString password, QString redirectTo)
{
    return m_core->signUp(std::move(email), std::move(password), std::move(redirectTo));
}

QCoro::Task<void> AuthClient::signInWithOtp(QString email, QString redirectTo)
{
    return m_core->signInWithOtp(std::move(email), std::move(redirectTo));
}

QCoro::Task<void> AuthClient::resetPasswordForEmail(QString email, QString redirectTo)
{
    return m_core->resetPasswordForEmail(std::move(email), std::move(redirectTo));
}

QCoro::Task<CodeExchange> AuthClient::exchangeCodeForSession(QString authCode)
{
    return m_core->exchangeCodeForSession(std::move(authCode));
}

QCoro::Task<AuthUser> AuthClient::updatePassword(QString newPassword)
{
    return m_core->updatePassword(std::move(newPassword));
}

QCoro::Task<void> AuthClient::signOut(SignOutScope scope)
{
    return m_core->signOut(scope);
}

QCoro::Task<AuthSession> AuthClient::refreshSession()
{
    return m_core->refreshSession();
}

// The id is exchanged for 0, so the moved-from object has nothing left to cancel and the listener
// stays registered for the new owner.
AuthSubscription::AuthSubscription(AuthSubscription&& other) noexcept
    : m_cancel(std::move(other.m_cancel)), m_id(std::exchange(other.m_id, 0))
{
}

AuthSubscription& AuthSubscription::operator=(AuthSubscription&& other) noexcept
{
    if (this != &other) {
        // The listener held so far is cancelled first; overwriting its id would leave it
        // registered with no way to remove it through this object.
        cancel();
        m_cancel = std::move(other.m_cancel);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void AuthSubscription::cancel()
{
    if (m_id == 0)
        return;
    if (auto cancel = m_cancel.lock(); cancel && *cancel)
        (*cancel)(m_id);
    // Zero marks the subscription as spent, so a second cancel does nothing.
    m_id = 0;
}

} // namespace dorvalink::account

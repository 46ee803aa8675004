// No password, token or verifier reaches a file or a log line: the whole account stack runs sign-up,
// a mailed confirmation, sign-in with the remembered login and a password change in a private home.
#include "account/account_fixture.h"
#include "platform/incoming_links.h"
#include "platform/shared_preferences.h"
#include "support/local_auth_server.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QDirIterator>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::account;

namespace {

// Global because a Qt message handler is a plain function and cannot carry a pointer to a test's
// own list.
QStringList capturedLog;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedLog.append(message);
}

// Points the user's folders at `home` while it lives.
class PrivateHome {
public:
    explicit PrivateHome(const QString& home)
    {
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            // The flag is kept beside the value because qgetenv gives an empty array for an unset
            // variable and for an empty one, and the destructor must restore the two differently.
            m_saved.append({variable, qgetenv(variable), qEnvironmentVariableIsSet(variable)});
            // Gives each variable a folder of its own: HOME becomes <home>/home and
            // XDG_CONFIG_HOME becomes <home>/xdg_config_home.
            qputenv(variable, (home + u'/' + QString::fromLatin1(variable).toLower()).toUtf8());
        }
        // Drops preferences opened before the switch, which could still point at the user's real
        // folder. The destructor does the same, so that none made here outlive the private home.
        platform::setSharedPreferences(nullptr);
    }
    ~PrivateHome()
    {
        platform::setSharedPreferences(nullptr);
        for (const Saved& saved : m_saved) {
            if (saved.wasSet)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> m_saved;
};

} // namespace

TEST(AccountSecrets, NoPasswordTokenOrVerifierIsWrittenToAFileOrTheLog)
{
    test::TempDir home;
    // Declared after the folder, so the variables are put back before the folder is removed.
    PrivateHome privateHome(home.path());
    capturedLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

    // The passwords are known from the start. Tokens and the verifier are added as they appear.
    QSet<QString> secrets{u"first-Secret-1"_qs, u"second-Secret-2"_qs};
    {
        test::LocalAuthServer server({.confirmSignups = true});
        test::AccountTestBackend backend(server.address(), server.publishableKey());
        test::FakeAccountRoot root;
        auto controller = test::startSignedInFlow(root);
        auto client = test::runTask(AccountBackend::instance().initializedClient(AccountBackend::instance().validateConfig()));
        // Has to be called after each step that may replace the session, before the next one
        // overwrites its tokens. The set takes care of repeats.
        const auto noteSession = [&] {
            if (auto session = client->currentSession()) {
                secrets.insert(session->accessToken);
                secrets.insert(session->refreshToken);
            }
        };
        // Something shared preferences would hold, so the config folder is really in use.
        test::runTask(platform::sharedPreferences()->setString(u"app.locale"_qs, u"ko"_qs));

        test::runTask(controller->submitCredentials(u"secret@example.co"_qs, u"first-Secret-1"_qs, true));
        const std::optional<QString> verifier = backend.store->peek(QString::fromLatin1(AuthClient::kVerifierKey));
        ASSERT_TRUE(verifier);
        // The stored text can carry a mark after a slash, so "abc/mark" gives "abc". Searching for
        // the marked form would miss a leak of the bare verifier.
        secrets.insert(verifier->section(u'/', 0, 0));
        const QUrl callback = server.followMailLink(*server.waitForMail(u"signup"_qs, u"secret@example.co"_qs));
        platform::deliverIncomingLink(callback);
        ASSERT_TRUE(test::waitForStage(*controller, AccountStage::signedIn));
        noteSession();

        test::runTask(controller->signOut());
        backend.store->setFailing(platform::InMemorySecureStore::Operation::write, true); // a warning gets logged
        test::runTask(controller->submitCredentials(u"secret@example.co"_qs, u"first-Secret-1"_qs, false, true));
        ASSERT_TRUE(test::waitForStage(*controller, AccountStage::signedIn));
        backend.store->setFailing(platform::InMemorySecureStore::Operation::write, false);
        // Signs in again now that writes work, so the remembered login is really saved before the
        // password change has to deal with it.
        test::runTask(controller->submitCredentials(u"secret@example.co"_qs, u"first-Secret-1"_qs, false, true));
        noteSession();
        EXPECT_EQ(test::runTask(controller->changePassword(u"first-Secret-1"_qs, u"second-Secret-2"_qs)), std::nullopt);
        noteSession();
        EXPECT_TRUE(controller->rememberWarning().has_value() == false);
    }
    // Put back only after the block has ended, so lines logged while the controller and backend
    // close are captured too.
    qInstallMessageHandler(previous);

    // Two passwords, one verifier and at least one access token with its refresh token make five.
    // Fewer would mean that a step produced nothing to search for.
    ASSERT_GE(secrets.size(), 5);
    // A very short secret could turn up in unrelated text by chance.
    for (const QString& secret : std::as_const(secrets))
        ASSERT_GE(secret.size(), 8);
    // An empty log would let the loop below pass without checking anything.
    EXPECT_FALSE(capturedLog.isEmpty());
    for (const QString& line : std::as_const(capturedLog)) {
        for (const QString& secret : std::as_const(secrets))
            EXPECT_FALSE(line.contains(secret)) << "log line: " << line.toStdString();
    }
    int files = 0;
    // Hidden files are included, since settings are often kept under names that start with a dot.
    QDirIterator walk(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        ++files;
        const QByteArray bytes = test::readWholeFile(path);
        for (const QString& secret : std::as_const(secrets))
            EXPECT_FALSE(bytes.contains(secret.toUtf8())) << path.toStdString();
    }
    EXPECT_GE(files, 1);
}

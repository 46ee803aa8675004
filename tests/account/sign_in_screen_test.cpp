// The sign-in screen by its automation keys, over the real controller and client; the scripted server
// holds each answer so the screen can be looked at while a request runs.
#include "account/account_fixture.h"
#include "account/remembered_login.h"
#include "account/sign_in_screen.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/progress_ring.h"
#include "shell/kit/switch_row.h"
#include "support/run_task.h"
#include "support/scripted_http_server.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::account;
using platform::InMemorySecureStore;
using test::ScriptedHttpServer;
using test::ScriptedReply;

namespace {

const QString kRememberedKey = QString::fromLatin1(RememberedLoginStore::kItemKey);
// A valid item in the exact form saveLogin writes; tests also compare against it to show that the
// item was left unchanged.
const QString kRemembered = QStringLiteral(R"({"version":1,"email":"kept@example.co","password":"kept-pass1"})");

// Each test starts with a controller in signedOut and no screen; show() creates the screen, so a
// test can prepare the store first. The controller outlives the screens, which is why its mode and
// stage carry over when a test shows a second one.
class SignInScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Requests without a script stay unanswered until the test answers them, so the submitting
        // stage lasts as long as the test needs.
        server.setFallback([](const auto&) { return ScriptedReply::held(); });
        controller = test::startSignedInFlow(root);
        // Starting is asynchronous. A fatal failure in SetUp also keeps the test body from running
        // with a controller in the wrong stage.
        ASSERT_TRUE(test::waitForStage(*controller, AccountStage::signedOut));
    }

    void TearDown() override
    {
        // The screen goes first, so the hang-ups below cannot reach it. Each answer takes one
        // request off the held list, so index 0 is the next one until the list is empty.
        screen.reset();
        // Answer what is still held, so no request outlives the test.
        while (server.heldCount() > 0)
            server.answerHeld(0, ScriptedReply::hangUp());
    }

    SignInScreen& show()
    {
        // The new screen is built before the assignment destroys an earlier one, so the two exist
        // side by side for a moment when a test calls show() again.
        screen = std::make_unique<SignInScreen>(controller, [this] { ++localViews; }, std::nullopt);
        screen->resize(900, 1000);
        screen->show();
        // Qt reports a focus widget only while a window of the application is active, and the
        // Enter test compares against it.
        screen->activateWindow();
        // Non-fatal, because the fatal ASSERT macros need a function that returns void; the same
        // holds in find().
        EXPECT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        return *screen;
    }

    // The keys are Qt object names. The type must match as well, so the default QWidget serves for
    // checks of visibility and enabled state, and a test names QLineEdit or AppSwitch when it
    // needs their members.
    template <typename T = QWidget>
    T* find(const char* key)
    {
        T* found = screen->findChild<T*>(QString::fromLatin1(key));
        EXPECT_NE(found, nullptr) << key;
        return found;
    }

    // Sets the mode on the controller without a click, then runs pending events so the screen can
    // follow before its fields are used.
    void switchMode(AccountMode mode)
    {
        controller->switchMode(mode);
        QApplication::processEvents();
    }

    // Sends real key events, so the form sees an edit by the user. The text is added to what the
    // field already holds.
    void typeInto(const char* key, const QString& text)
    {
        auto* field = find<QLineEdit>(key);
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    void pressEnterIn(const char* key)
    {
        auto* field = find<QLineEdit>(key);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
    }

    qsizetype requestsSent() const { return server.requests().size(); }

    // Members are destroyed in reverse order: the screen goes before the controller it uses, and
    // the server, whose address the backend is built from, goes last.
    ScriptedHttpServer server;
    test::AccountTestBackend backend{server.baseUrl(), QStringLiteral("sb_publishable_key")};
    test::FakeAccountRoot root;
    std::shared_ptr<AccountController> controller;
    std::unique_ptr<SignInScreen> screen;
    int localViews = 0;
};

} // namespace

// Enter moves the focus while the mode still has a field to fill, and submits from the last one.
// Sign-up therefore goes from e-mail to password to confirmation, while password reset and magic
// link submit straight from the e-mail.
TEST_F(SignInScreenTest, EnterMovesOnOrSubmitsAsEachModeDoes)
{
    struct Case {
        AccountMode mode;
        const char* field;
        const char* focusAfter; // nullptr: the form was submitted
    };
    const Case cases[] = {
        {AccountMode::signIn, "login-email", "login-password"},
        {AccountMode::signUp, "login-email", "login-password"},
        {AccountMode::signUp, "login-password", "login-password-confirmation"},
        {AccountMode::magicLink, "login-email", nullptr},
        {AccountMode::passwordReset, "login-email", nullptr},
        {AccountMode::signIn, "login-password", nullptr},
        {AccountMode::signUp, "login-password-confirmation", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " in mode " + std::to_string(int(c.mode)));
        // A fresh screen gives each row empty fields; the controller is shared, so the mode is set
        // again each time.
        show();
        switchMode(c.mode);
        // All three fields are filled even where the mode does not use them, so no row is held
        // back by a missing or mismatched text.
        typeInto("login-email", QStringLiteral("user@example.co"));
        typeInto("login-password", QStringLiteral("password1"));
        typeInto("login-password-confirmation", QStringLiteral("password1"));
        // The server keeps the requests of earlier rows, so only the growth over this count shows
        // that this row sent something.
        const qsizetype before = requestsSent();
        pressEnterIn(c.field);
        if (c.focusAfter) {
            EXPECT_EQ(QApplication::focusWidget(), find(c.focusAfter));
            // Moving the focus must not also submit, and a stage still at signedOut shows that it
            // did not.
            EXPECT_EQ(controller->state().stage, AccountStage::signedOut);
        } else {
            EXPECT_EQ(controller->state().stage, AccountStage::submitting);
            ASSERT_TRUE(server.waitForRequests(before + 1));
            // A refusal brings each submitting mode back to signedOut, where the next row has to
            // start. A success would not: password reset, for one, would go on to emailSent.
            server.answerHeld(0, ScriptedReply::json(400, R"({"code":400,"error_code":"invalid_credentials"})"));
            ASSERT_TRUE(test::waitForStage(*controller, AccountStage::signedOut));
        }
        screen.reset();
    }
}

TEST_F(SignInScreenTest, WhileSubmittingOnlyTheLocalViewStaysAvailable)
{
    show();
    typeInto("login-email", QStringLiteral("user@example.co"));
    typeInto("login-password", QStringLiteral("password1"));
    QTest::mouseClick(find("submit-account"), Qt::LeftButton);
    // Checked without waiting: the stage changes within the click itself, before any answer can
    // arrive.
    ASSERT_EQ(controller->state().stage, AccountStage::submitting);

    for (const char* key : {"login-email", "login-password", "remember-login", "submit-account", "login-mode-sign-up",
                            "login-mode-password-reset", "login-mode-magic-link"})
        EXPECT_FALSE(find(key)->isEnabled()) << key;
    EXPECT_TRUE(find("use-local-mode")->isEnabled());
    // The ring is looked up inside the button, so progress must show there and not elsewhere on
    // the screen.
    EXPECT_TRUE(find("submit-account")->findChild<shell::ProgressRing*>()->isVisible());
    EXPECT_EQ(find("submit-account")->accessibleName(), QStringLiteral("처리 중…"));
    QTest::mouseClick(find("use-local-mode"), Qt::LeftButton);
    // The click has to reach the callback while the request is still open, so being enabled is not
    // enough.
    EXPECT_EQ(localViews, 1);

    // The stage changes before the request reaches the server, so the test waits until there is
    // one to answer.
    ASSERT_TRUE(server.waitForHeld(1));
    server.answerHeld(0, ScriptedReply::json(400, R"({"code":400,"error_code":"invalid_credentials"})"));
    ASSERT_TRUE(test::waitForStage(*controller, AccountStage::signedOut));
    EXPECT_TRUE(find("login-email")->isEnabled());
    EXPECT_EQ(find<QLineEdit>("login-password")->text(), QStringLiteral("password1")); // the texts stay
    auto* status = find("login-status");
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->findChild<shell::AppIcon*>()->identifier(), QStringLiteral("error_outline"));
    // The numeric "code" is passed over and error_code picks this message; the status 400 alone
    // would only give requestRejected.
    EXPECT_EQ(status->findChild<QLabel*>()->text(), QStringLiteral("이메일 또는 비밀번호가 맞지 않습니다."));
}

TEST_F(SignInScreenTest, ASentMailShowsTheCheckMarkAndAModeSwitchKeepsTheEmail)
{
    show();
    typeInto("login-email", QStringLiteral("user@example.co"));
    // Clicked on the screen, unlike switchMode(), so the button's own link to the controller is
    // tested too.
    QTest::mouseClick(find("login-mode-password-reset"), Qt::LeftButton);
    EXPECT_EQ(controller->state().mode, AccountMode::passwordReset);
    EXPECT_EQ(find<QLineEdit>("login-email")->text(), QStringLiteral("user@example.co"));
    // Asks whether the field is hidden within the screen, without depending on whether the window
    // itself is showing.
    EXPECT_FALSE(find("login-password")->isVisibleTo(screen.get()));
    EXPECT_FALSE(find("remember-login")->isVisibleTo(screen.get()));

    QTest::mouseClick(find("submit-account"), Qt::LeftButton);
    ASSERT_TRUE(server.waitForHeld(1));
    // An empty JSON object is enough for success; the notice does not depend on the answer's
    // content.
    server.answerHeld(0, ScriptedReply::json(200, "{}"));
    ASSERT_TRUE(test::waitForStage(*controller, AccountStage::emailSent));
    auto* status = find("login-status");
    EXPECT_EQ(status->findChild<shell::AppIcon*>()->identifier(), QStringLiteral("check_circle"));
    EXPECT_EQ(status->findChild<QLabel*>()->text(), QStringLiteral("비밀번호 재설정 메일을 보냈습니다."));
}

// The mismatch is caught by the screen, which keeps it as its own notice. The controller never
// leaves signedOut, and no request is sent.
TEST_F(SignInScreenTest, ASignUpWithAMismatchSendsNothingUntilItIsCorrected)
{
    show();
    switchMode(AccountMode::signUp);
    typeInto("login-email", QStringLiteral("new@example.co"));
    typeInto("login-password", QStringLiteral("password1"));
    typeInto("login-password-confirmation", QStringLiteral("password2"));
    QTest::mouseClick(find("submit-account"), Qt::LeftButton);
    EXPECT_EQ(screen->localNotice(), QStringLiteral("새 비밀번호와 확인이 일치하지 않습니다."));
    EXPECT_TRUE(find("login-notice")->isVisible());
    EXPECT_EQ(controller->state().stage, AccountStage::signedOut);
    // Counts from the start of the test, so it also shows that opening the screen and switching
    // the mode send nothing.
    EXPECT_TRUE(server.requests().isEmpty());

    // Typing adds to the field, so without this the confirmation would read password2password1 and
    // still not match.
    find<QLineEdit>("login-password-confirmation")->clear();
    typeInto("login-password-confirmation", QStringLiteral("password1"));
    QTest::mouseClick(find("submit-account"), Qt::LeftButton);
    // The old notice must be gone once the corrected form is submitted, or it would stand beside a
    // running request.
    EXPECT_FALSE(screen->localNotice());
    EXPECT_FALSE(find("login-notice")->isVisible());
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.requests().first().path(), QStringLiteral("/auth/v1/signup"));
}

TEST_F(SignInScreenTest, TheRememberedLoginFillsOnlyAnUntouchedForm)
{
    // Stored before show(), because a new screen reads the remembered login on its own.
    backend.store->put(kRememberedKey, kRemembered);
    {
        SCOPED_TRACE("untouched");
        show();
        // The read finishes later than show(). rememberLogin() turning true marks the moment the
        // stored login has been taken over.
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rememberLogin(); }));
        EXPECT_EQ(find<QLineEdit>("login-email")->text(), QStringLiteral("kept@example.co"));
        EXPECT_EQ(find<QLineEdit>("login-password")->text(), QStringLiteral("kept-pass1"));
        EXPECT_TRUE(find<shell::AppSwitch>("remember-login")->value());
    }
    {
        SCOPED_TRACE("typed before the read finished");
        // Must come before show(), so that the screen's read is still open while the user types.
        backend.store->holdAnswers();
        show();
        // Text composed by an input method, such as Hangul, arrives as a commit and not as key
        // presses. The form has to count it as an edit too, or the late answer would overwrite it.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("내메일@example.co"));
        find("login-email")->setFocus();
        QApplication::sendEvent(find("login-email"), &commit);
        backend.store->releaseAnswers();
        // The store answers in the order it is asked: once a read asked now has its answer, the screen has
        // had the one it waited for and acted on it.
        test::runTask(backend.store->read(kRememberedKey));
        EXPECT_EQ(find<QLineEdit>("login-email")->text(), QStringLiteral("내메일@example.co"));
        // One touched field blocks the whole fill: putting the stored password beside another
        // e-mail would mix two logins.
        EXPECT_TRUE(find<QLineEdit>("login-password")->text().isEmpty());
        EXPECT_FALSE(find<shell::AppSwitch>("remember-login")->value());
    }
    {
        SCOPED_TRACE("the store cannot be read");
        backend.store->setFailing(InMemorySecureStore::Operation::read, true);
        show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->localNotice().has_value(); }));
        EXPECT_EQ(screen->localNotice(), QStringLiteral("보안 저장소에서 자동 채움 정보를 읽지 못했습니다."));
        EXPECT_TRUE(find<QLineEdit>("login-email")->text().isEmpty());
        // A failed read leaves the item as it was, so the login can still be filled in once the
        // store works again.
        EXPECT_EQ(backend.store->peek(kRememberedKey), kRemembered);
    }
}

// The switch follows the store and not the click: it goes off only when the item is really
// deleted. Otherwise it would claim that no password is kept while one still is.
TEST_F(SignInScreenTest, TurningTheSwitchOffDeletesAtOnceAndAFailedDeletionKeepsItOn)
{
    backend.store->put(kRememberedKey, kRemembered);
    show();
    // The fill turns the switch on; a click before that would start from off and test the opposite
    // direction.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rememberLogin(); }));
    auto* toggle = find<shell::AppSwitch>("remember-login");

    backend.store->setFailing(InMemorySecureStore::Operation::remove, true);
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The deletion is asynchronous, and its notice is the sign that the attempt has ended and the
    // checks below are meaningful.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->localNotice().has_value(); }));
    EXPECT_EQ(screen->localNotice(),
              QStringLiteral("저장된 로그인 정보를 보안 저장소에서 지우지 못했습니다. 다시 시도해주세요."));
    EXPECT_TRUE(toggle->value());
    EXPECT_TRUE(screen->rememberLogin());
    EXPECT_TRUE(backend.store->peek(kRememberedKey));

    backend.store->setFailing(InMemorySecureStore::Operation::remove, false);
    // The same click works as a retry because the failed deletion left the switch on.
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->rememberLogin(); }));
    EXPECT_FALSE(toggle->value());
    // A successful deletion also takes away the notice of the failed one.
    EXPECT_FALSE(screen->localNotice());
    EXPECT_FALSE(backend.store->peek(kRememberedKey));
    EXPECT_TRUE(server.requests().isEmpty()); // before any sign-in

    // On again: nothing is written until a sign-in succeeds.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle->value());
    // Turning the switch on only records the wish, so a login that was never accepted does not
    // reach the store.
    EXPECT_FALSE(backend.store->peek(kRememberedKey));
}

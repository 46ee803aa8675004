// The account dialog and the password dialog by their automation keys, with the actions a test scripts,
// and the workspace's way to them (follow-up actions, the reset dialog after a recovery link).
#include "account/account_dialog.h"
#include "account/password_change_dialog.h"
#include "account/workspace_account.h"
#include "common/async.h"
#include "common/site_url.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/route_stack.h"
#include "support/run_task.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace dorvalink;
using namespace dorvalink::account;

namespace {

// Gives each test an active window to open dialogs over, and helpers that reach a dialog's widgets
// by object name.
class AccountDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(900, 700);
        window.show();
        window.activateWindow();
        // Keyboard focus and activeWindow() depend on the window being active, so a test does not
        // begin before it is.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Waits for a route on the stack and then for that route to be the active window, so that
    // typed keys and focus checks reach it. The first wait stores the route as it polls. ASSERT
    // macros need a void function, so a timeout is recorded with EXPECT and the test goes on.
    QWidget* openDialog() const
    {
        QWidget* route = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (route = shell::RouteStack::instance().current()) != nullptr; }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == route; }));
        return route;
    }

    // Matches both the object name and the type: a widget with the right key but another class
    // counts as missing. The failure message names the key.
    template <typename T = QWidget>
    T* find(QWidget* route, const char* key)
    {
        T* found = route->findChild<T*>(QString::fromLatin1(key));
        EXPECT_NE(found, nullptr) << key;
        return found;
    }

    // Typing adds to what the field already holds, so a test that wants to replace a text clears
    // the field first.
    void type(QWidget* route, const char* key, const QString& text) { QTest::keyClicks(find(route, key), text); }

    QWidget window;
};

// The controller's side of the dialog, answering when the test says so.
struct ScriptedPasswordActions {
    // One entry for each onSubmit call: the current password, the new one, and whether it belongs
    // to a recovery.
    std::vector<std::tuple<QString, QString, bool>> submitted;
    int resetMails = 0;
    // The answer the dialog is waiting for. A request creates it and answer() takes it away, so
    // there is at most one at a time.
    std::optional<SharedPromise<std::optional<QString>>> pending;

    // Static, with the promise taken by value: the coroutine keeps its own copy, so answer() can
    // empty `pending` while the dialog still waits. Copies share one answer.
    static QCoro::Task<std::optional<QString>> await(SharedPromise<std::optional<QString>> answer)
    {
        std::optional<QString> message = co_await answer;
        co_return message;
    }

    // Without withResetMail the mail callback stays unset. The callbacks hold `this`, so the
    // script has to outlive the dialog that uses them.
    PasswordChangeActions actions(bool resetMode, bool withResetMail)
    {
        PasswordChangeActions result;
        result.resetMode = resetMode;
        result.onSubmit = [this](QString current, QString next, bool recovery) {
            submitted.emplace_back(current, next, recovery);
            pending.emplace();
            return await(*pending);
        };
        if (withResetMail) {
            result.onSendResetEmail = [this] {
                ++resetMails;
                pending.emplace();
                return await(*pending);
            };
        }
        return result;
    }

    // Needs a request in progress, because `pending` is dereferenced unchecked. It is emptied
    // before the promise resolves: resolving can resume the dialog, and a new request made from
    // there must not be wiped by a reset that comes after it. nullopt stands for success, a text
    // for a refusal.
    void answer(std::optional<QString> message)
    {
        auto promise = *pending;
        pending.reset();
        promise.resolve(std::move(message));
    }
};

// The workspace screen's side: what it was asked to show, and a web opener that fails or not.
struct ScriptedWorkspace {
    std::vector<std::pair<QString, std::chrono::milliseconds>> timedNotices;
    std::vector<QString> messageDialogs;
    std::vector<QUrl> openedPages;
    bool webPageOpens = true;
    int signOuts = 0;
    // Whether a route was still on the stack when the sign-out was called.
    bool dialogOpenAtSignOut = false;

    // The hooks write into this object through `this`, so it has to outlive the WorkspaceAccount
    // that holds them.
    WorkspaceAccountHooks hooks()
    {
        WorkspaceAccountHooks result;
        result.showTimedNotice = [this](QString text, std::chrono::milliseconds duration) {
            timedNotices.emplace_back(text, duration);
        };
        result.showMessageDialog = [this](QString text) -> QCoro::Task<void> {
            messageDialogs.push_back(text);
            co_return;
        };
        result.openWebPage = [this](QUrl url) -> QCoro::Task<bool> {
            openedPages.push_back(url);
            co_return webPageOpens;
        };
        return result;
    }

    // A signed-in account; the sign-out fails as a backend that cannot be reached does.
    WorkspaceAccountInputs inputs(ScriptedPasswordActions& password, bool recoveryPending)
    {
        WorkspaceAccountInputs result;
        result.account = SignedInAccount{AccountUser{u"user-1"_qs, u"me@example.co"_qs}};
        // Two notices, so that the test can see them joined by a line break in the account dialog.
        result.notices = QStringList{u"첫 경고"_qs, u"둘째 경고"_qs};
        result.signOut = [this]() -> QCoro::Task<void> {
            ++signOuts;
            dialogOpenAtSignOut = shell::RouteStack::instance().current() != nullptr;
            // The co_return below is not reached, but it makes the lambda a coroutine: the
            // exception is then stored in the task and surfaces where that is awaited, not at the
            // call.
            throw std::runtime_error("backend unreachable");
            co_return;
        };
        // Two callbacks are taken from this local object, and they point to `password`, not to it.
        // The reset mode is not copied; the recovery flag below carries it.
        const PasswordChangeActions actions = password.actions(recoveryPending, true);
        result.changePassword = actions.onSubmit;
        result.sendPasswordReset = actions.onSendResetEmail;
        result.passwordRecoveryPending = recoveryPending;
        return result;
    }
};

} // namespace

// Each row gives whether the password can be changed, the button to press and the action the
// dialog's task should return. Closing returns no action.
TEST_F(AccountDialogsTest, TheAccountDialogOffersThePasswordChangeOnlyWhenItCanRun)
{
    struct Case {
        bool canChangePassword;
        const char* press;
        std::optional<AccountDialogAction> expected;
    };
    const Case cases[] = {
        {true, "change-account-password", AccountDialogAction::changePassword},
        {true, "open-web-account", AccountDialogAction::openWebAccount},
        {false, "sign-out-account", AccountDialogAction::signOut},
        {false, "close-account-dialog", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        auto showing = showAccountDialog(&window, {u"me@example.co"_qs, u"경고 한 줄"_qs, c.canChangePassword});
        QWidget* route = openDialog();
        EXPECT_EQ(find<QLabel>(route, "account-email")->text(), u"me@example.co"_qs);
        EXPECT_EQ(find<QLabel>(route, "account-notice")->text(), u"경고 한 줄"_qs);
        // Without the permission the button does not exist at all, as opposed to being there but
        // disabled.
        EXPECT_EQ(route->findChild<QPushButton*>(u"change-account-password"_qs) != nullptr, c.canChangePassword);
        QTest::mouseClick(find(route, c.press), Qt::LeftButton);
        EXPECT_EQ(test::runTask(std::move(showing)), c.expected);
    }
}

// Takes one dialog through a mismatch, a refusal and a success, and checks what is sent, what is
// locked and what the fields keep at each step.
TEST_F(AccountDialogsTest, AMismatchIsRefusedWithoutARequestAndARefusalKeepsTheDialogOpen)
{
    ScriptedPasswordActions script;
    auto showing = showPasswordChangeDialog(&window, script.actions(false, true));
    QWidget* route = openDialog();
    EXPECT_EQ(QApplication::focusWidget(), find(route, "current-account-password"));

    // The current password stays empty for now, so the error below comes from the two new entries,
    // new-pass1 and new-pass2.
    type(route, "new-account-password", u"new-pass1"_qs);
    type(route, "confirm-account-password", u"new-pass2"_qs);
    QTest::mouseClick(find(route, "submit-password-change"), Qt::LeftButton);
    EXPECT_TRUE(script.submitted.empty());
    EXPECT_EQ(find<QLabel>(route, "password-change-error")->text(), u"새 비밀번호와 확인이 일치하지 않습니다."_qs);

    find<QLineEdit>(route, "confirm-account-password")->clear();
    type(route, "confirm-account-password", u"new-pass1"_qs);
    QTest::mouseClick(find(route, "submit-password-change"), Qt::LeftButton);
    ASSERT_EQ(script.submitted.size(), 1u);
    // The dialog sends the empty current password on as it is: it compares the two new entries
    // itself and leaves the verdict on the current one to the callback. An empty text equals
    // QString().
    EXPECT_EQ(script.submitted[0], std::make_tuple(QString(), u"new-pass1"_qs, false));
    // With a request in progress the dialog can be neither submitted again, cancelled, nor
    // switched to the reset mail.
    for (const char* key : {"submit-password-change", "cancel-password-change", "send-account-reset-email"})
        EXPECT_FALSE(find(route, key)->isEnabled()) << key;
    EXPECT_EQ(find<QPushButton>(route, "submit-password-change")->text(), u"처리 중…"_qs);
    QTest::mouseClick(find(route, "submit-password-change"), Qt::LeftButton); // busy: nothing
    EXPECT_EQ(script.submitted.size(), 1u);

    script.answer(u"현재 비밀번호를 입력해주세요."_qs);
    // Checked right after answer(), with no turn of the event loop between: the waiting dialog
    // resumes inside the call.
    EXPECT_TRUE(find(route, "submit-password-change")->isEnabled());
    EXPECT_EQ(find<QLabel>(route, "password-change-error")->text(), u"현재 비밀번호를 입력해주세요."_qs);
    // The entries survive a refusal, so just the missing password has to be typed before the
    // second try.
    EXPECT_EQ(find<QLineEdit>(route, "new-account-password")->text(), u"new-pass1"_qs);

    type(route, "current-account-password", u"old-pass1"_qs);
    QTest::keyClick(find(route, "current-account-password"), Qt::Key_Return); // Enter presses the filled button
    ASSERT_EQ(script.submitted.size(), 2u);
    EXPECT_EQ(script.submitted[1], std::make_tuple(u"old-pass1"_qs, u"new-pass1"_qs, false));
    script.answer(std::nullopt);
    const std::optional<QString> result = test::runTask(std::move(showing));
    // The dialog returns a short result key, and passwordDialogNotice turns that into the sentence
    // for the user.
    EXPECT_EQ(result, u"changed"_qs);
    EXPECT_EQ(passwordDialogNotice(result), u"비밀번호를 변경했습니다."_qs);
}

TEST_F(AccountDialogsTest, TheResetMailClosesWithItsResultAndResetModeAsksNoCurrentPassword)
{
    {
        ScriptedPasswordActions script;
        auto showing = showPasswordChangeDialog(&window, script.actions(false, true));
        QWidget* route = openDialog();
        // No field has been filled in: the mail can be asked for without any password.
        QTest::mouseClick(find(route, "send-account-reset-email"), Qt::LeftButton);
        EXPECT_EQ(script.resetMails, 1);
        script.answer(std::nullopt);
        const std::optional<QString> result = test::runTask(std::move(showing));
        EXPECT_EQ(result, u"email_sent"_qs);
        EXPECT_EQ(passwordDialogNotice(result),
                  u"계정 이메일로 재설정 링크를 보냈습니다. 링크를 열어 새 비밀번호를 설정하세요."_qs);
    }
    {
        ScriptedPasswordActions script;
        // The mail callback is supplied here too, so the missing mail button below is due to reset
        // mode and not to a missing action.
        auto showing = showPasswordChangeDialog(&window, script.actions(true, true));
        QWidget* route = openDialog();
        EXPECT_EQ(route->findChild<QWidget*>(u"current-account-password"_qs), nullptr);
        EXPECT_EQ(route->findChild<QWidget*>(u"send-account-reset-email"_qs), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), find(route, "new-account-password"));
        QTest::mouseClick(find(route, "cancel-password-change"), Qt::LeftButton);
        // Cancelling gives no result key, and without a key there is no notice to show.
        EXPECT_EQ(test::runTask(std::move(showing)), std::nullopt);
        EXPECT_EQ(passwordDialogNotice(std::nullopt), std::nullopt);
    }
}

// Covers three ways through the account dialog: no account, a sign-out that fails, and the web
// page, both when it opens and when it does not.
TEST_F(AccountDialogsTest, TheWorkspaceOpensTheAccountDialogOnlyWithAnAccountAndRunsTheChoiceAfterItClosed)
{
    ScriptedPasswordActions password;
    ScriptedWorkspace workspace;
    WorkspaceAccount account(&window, workspace.hooks());

    test::runTask(account.openAccountDialog()); // the local-only view: no account, no dialog
    EXPECT_EQ(shell::RouteStack::instance().current(), nullptr);

    WorkspaceAccountInputs withoutPasswordChange = workspace.inputs(password, false);
    // An empty callback tells the workspace that the password cannot be changed, so the dialog
    // comes without that button.
    withoutPasswordChange.changePassword = nullptr;
    account.setInputs(withoutPasswordChange);
    auto opening = account.openAccountDialog();
    QWidget* route = openDialog();
    EXPECT_EQ(find<QLabel>(route, "account-email")->text(), u"me@example.co"_qs);
    EXPECT_EQ(find<QLabel>(route, "account-notice")->text(), u"첫 경고\n둘째 경고"_qs);
    EXPECT_EQ(route->findChild<QWidget*>(u"change-account-password"_qs), nullptr);
    QTest::mouseClick(find(route, "sign-out-account"), Qt::LeftButton);
    test::runTask(std::move(opening)); // the failed sign-out ends here, not in the caller
    EXPECT_EQ(workspace.signOuts, 1);
    // The flag also starts as false; the count of one above proves that the sign-out ran and set
    // it.
    EXPECT_FALSE(workspace.dialogOpenAtSignOut);

    account.setInputs(workspace.inputs(password, false));
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens);
        workspace.webPageOpens = opens;
        // The same workspace serves both rounds, so messages from the round before are cleared.
        // openedPages keeps growing, which is why its last entry is compared.
        workspace.messageDialogs.clear();
        opening = account.openAccountDialog();
        QTest::mouseClick(find(openDialog(), "open-web-account"), Qt::LeftButton);
        test::runTask(std::move(opening));
        EXPECT_EQ(workspace.openedPages.back(), siteUrl(u"/account"_qs));
        // A page that opens needs no message; one that fails to open gives exactly one.
        EXPECT_EQ(workspace.messageDialogs,
                  opens ? std::vector<QString>{} : std::vector<QString>{webAccountPageFailureMessage()});
    }
}

// The reset dialog opens when the recovery flag goes from false to true. The inputs here run
// false, true, true, false, true, so it opens by itself twice; the repeated true in the middle
// does nothing.
TEST_F(AccountDialogsTest, ARecoveryOpensTheResetDialogOnceAfterTheNextFrame)
{
    ScriptedPasswordActions password;
    ScriptedWorkspace workspace;
    WorkspaceAccount account(&window, workspace.hooks());
    account.setInputs(workspace.inputs(password, false));
    account.start();
    EXPECT_FALSE(account.isRecoveryDialogOpen());

    account.setInputs(workspace.inputs(password, true)); // a recovery link arrived
    // The flag is up at once, but the dialog itself waits for a later turn of the event loop, so
    // the route stack is still empty on the next line.
    EXPECT_TRUE(account.isRecoveryDialogOpen());
    EXPECT_EQ(shell::RouteStack::instance().current(), nullptr);
    QWidget* route = openDialog();
    EXPECT_EQ(route->findChild<QWidget*>(u"current-account-password"_qs), nullptr);
    account.setInputs(workspace.inputs(password, true)); // new inputs, the same recovery
    QTest::mouseClick(find(route, "cancel-password-change"), Qt::LeftButton);
    QCoreApplication::processEvents(); // where a reopening would have been scheduled
    EXPECT_EQ(shell::RouteStack::instance().current(), nullptr) << "cancelling does not reopen it";

    // The account dialog's password change still opens it in reset mode, and a change is confirmed.
    auto opening = account.openAccountDialog();
    QTest::mouseClick(find(openDialog(), "change-account-password"), Qt::LeftButton);
    route = openDialog();
    // Cancelling did not end the recovery: the inputs still say it is pending, so the dialog again
    // asks for no current password.
    EXPECT_EQ(route->findChild<QWidget*>(u"current-account-password"_qs), nullptr);
    type(route, "new-account-password", u"new-pass1"_qs);
    type(route, "confirm-account-password", u"new-pass1"_qs);
    QTest::mouseClick(find(route, "submit-password-change"), Qt::LeftButton);
    ASSERT_EQ(password.submitted.size(), 1u);
    // The last value, true, tells the callback that this change belongs to a recovery, which is
    // why an empty current password goes with it.
    EXPECT_EQ(password.submitted[0], std::make_tuple(QString(), u"new-pass1"_qs, true));
    password.answer(std::nullopt);
    test::runTask(std::move(opening));
    // Cancelling the first dialog showed no notice, so the successful change accounts for the
    // single one here.
    ASSERT_EQ(workspace.timedNotices.size(), 1u);
    EXPECT_EQ(workspace.timedNotices[0], std::make_pair(u"비밀번호를 변경했습니다."_qs, std::chrono::milliseconds(4000)));

    account.setInputs(workspace.inputs(password, false)); // the change ended the recovery
    // Inputs without a recovery reset the flag, which is what lets the next recovery open a
    // dialog.
    EXPECT_FALSE(account.isRecoveryDialogOpen());
    account.setInputs(workspace.inputs(password, true)); // the next recovery gets its dialog again
    route = openDialog();
    QTest::mouseClick(find(route, "cancel-password-change"), Qt::LeftButton);
    // The click may not take the route off the stack at once, so the test waits for that before
    // its window and account go away.
    EXPECT_TRUE(QTest::qWaitFor([] { return shell::RouteStack::instance().current() == nullptr; }));
}

// Between the arrival of a recovery and the opening of its dialog, either side can disappear:
// first the screen is destroyed, then the recovery is withdrawn. Neither may leave a dialog
// behind.
TEST_F(AccountDialogsTest, TheResetDialogStaysClosedWhenTheScreenOrTheRecoveryIsGoneBeforeTheNextFrame)
{
    ScriptedPasswordActions password;
    ScriptedWorkspace workspace;
    // Made on the heap so that it can be deleted while `account`, which was given it as its
    // screen, lives on. Deleting it also takes it out of its parent's children, so the window does
    // not delete it again.
    auto* screen = new QWidget(&window);
    WorkspaceAccount account(screen, workspace.hooks());
    account.setInputs(workspace.inputs(password, true));
    delete screen;
    QCoreApplication::processEvents(); // the next frame, where the dialog was to open
    EXPECT_EQ(shell::RouteStack::instance().current(), nullptr);

    WorkspaceAccount another(&window, workspace.hooks());
    another.setInputs(workspace.inputs(password, true));
    // Both inputs are set in the same turn of the event loop, so the opening that the first one
    // scheduled finds the recovery gone when it runs.
    another.setInputs(workspace.inputs(password, false));
    QCoreApplication::processEvents();
    EXPECT_EQ(shell::RouteStack::instance().current(), nullptr);
}

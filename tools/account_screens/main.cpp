// Screenshots of the account screens in one UI language: the sign-in screen in each mode, with a message,
// with a sent mail and while submitting, the loading screen, and the account and password dialogs. The
// controller runs over a scripted transport (no network). Run it through tools/account_screens.sh (Xvfb);
// usage: account_screens <output-folder> [ko|en]
#include "account/account_controller.h"
#include "account/account_dialog.h"
#include "account/account_loading_screen.h"
#include "account/password_change_dialog.h"
#include "account/sign_in_screen.h"
#include "common/async.h"
#include "localization/korean_translation.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "platform/in_memory_secure_store.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/route_stack.h"
#include "../screen_shots.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>

using namespace dorvalink;
using namespace dorvalink::account;

namespace {

QString g_folder;
QString g_language;
// Raised by shoot for each picture that cannot be saved, and read by main for the exit status.
int g_failures = 0;

// Answers mail requests at once and leaves sign-ins waiting, so the form can be seen while it submits.
QCoro::Task<platform::HttpResponse> scriptedBackend(platform::HttpRequest request)
{
    // Sign-ins are told apart from other requests by the end of the URL path alone. The promise is
    // static and nothing here resolves it, so a token request stays suspended for as long as the
    // program runs.
    if (request.url.path().endsWith(u"/token")) {
        static SharedPromise<platform::HttpResponse> never;
        const platform::HttpResponse answer = co_await never;
        co_return answer;
    }
    // Every other request succeeds with an empty JSON object, which is enough for the sent mail
    // state.
    platform::HttpResponse answer;
    answer.status = 200;
    answer.body = "{}";
    co_return answer;
}

void shoot(QWidget* window, const char* name)
{
    // Keeps the event loop running for 350 ms, so pending layout and painting are done before the
    // picture is taken.
    QTest::qWait(350);
    const QRect area = window->frameGeometry();
    // Window id 0 grabs from the screen and not from the widget, so a dialog lying over the window
    // is in the picture as well. Anything else covering that area would be too.
    const QPixmap shot = window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    // With the name "sign-in" and the language "ko" this gives account-sign-in-ko.png, so runs in
    // both languages can share one folder.
    const QString path = QDir(g_folder).filePath(QStringLiteral("account-%1-%2.png").arg(QLatin1String(name), g_language));
    const bool saved = shot.save(path);
    std::fprintf(saved ? stdout : stderr, saved ? "saved %s\n" : "could not save %s\n", qPrintable(path));
    // A failed save is only counted, so the remaining screens are still shot.
    if (!saved)
        ++g_failures;
}

// Finds the field by its object name. The key must belong to a line edit below the given widget,
// as the result is used without a check.
void type(QWidget* screen, const char* key, const QString& text)
{
    auto* field = screen->findChild<QLineEdit*>(QString::fromLatin1(key));
    field->setText(text);
}

QWidget* currentDialog()
{
    // Dialogs are opened by tasks and may appear a little later, so this waits for a current
    // route. It stays null if none appears within the default time of qWaitFor.
    QWidget* route = nullptr;
    (void)QTest::qWaitFor([&] { return (route = shell::RouteStack::instance().current()) != nullptr; });
    return route;
}

// Walks through the screens in a fixed order, reusing one sign-in screen for all its modes. The
// window is held by reference across the awaits, so it must outlive the task; it must also have a
// layout already, which main sets up.
QCoro::Task<void> run(QWidget& window, std::shared_ptr<AccountController> controller)
{
    auto* screen = new SignInScreen(controller, [] {}, std::nullopt, &window);
    window.layout()->addWidget(screen);
    type(screen, "login-email", QStringLiteral("user@example.com"));
    type(screen, "login-password", QStringLiteral("password1"));
    shoot(&window, "sign-in");

    controller->switchMode(AccountMode::signUp);
    type(screen, "login-password-confirmation", QStringLiteral("password1"));
    shoot(&window, "sign-up");

    controller->switchMode(AccountMode::magicLink);
    auto mail = controller->requestSignInLink(QStringLiteral("user@example.com"));
    co_await std::move(mail);
    shoot(&window, "magic-link-sent");

    controller->switchMode(AccountMode::passwordReset);
    type(screen, "login-email", QStringLiteral("user@example"));
    screen->findChild<QPushButton*>(QStringLiteral("submit-account"))->click(); // refused: no dot after "@"
    // Gives work queued by the click a turn of the event loop, so the refusal is handled before
    // the link message is set.
    auto turn = yieldToEventLoop();
    co_await std::move(turn);
    screen->setLinkMessage(shell::translateForState(QStringLiteral(
        "인증 링크를 확인하지 못했습니다. 이 앱에서 새 링크를 요청하고 가장 최근 메일의 링크를 열어주세요.")));
    shoot(&window, "password-reset-message");
    // Cleared so that the message does not show up in the submitting picture.
    screen->setLinkMessage(std::nullopt);

    controller->switchMode(AccountMode::signIn);
    type(screen, "login-email", QStringLiteral("user@example.com"));
    // Started but not awaited: the token request never gets an answer, so awaiting it would hold
    // up every later picture until the time limit in main ends the run.
    auto submitting = controller->submitCredentials(QStringLiteral("user@example.com"), QStringLiteral("password1"), false);
    (void)submitting; // the scripted backend never answers
    shoot(&window, "submitting");
    // Deleted at once and not later, which also takes it out of the layout and leaves the whole
    // window to the loading screen.
    delete screen;

    auto* loading = new AccountLoadingScreen(QStringLiteral("로그인 상태를 확인하고 있습니다."), &window);
    window.layout()->addWidget(loading);
    shoot(&window, "loading");
    delete loading;

    AccountDialogContent content{QStringLiteral("user@example.com"),
                                 shell::translateForState(QStringLiteral("로그인은 완료됐지만 자동 채움 정보를 보안 저장소에 저장하지 못했습니다.")),
                                 true};
    // The task is kept and awaited only after the close button is clicked. Awaiting it here would
    // stall the run, because this same function does the clicking.
    auto accountDialog = showAccountDialog(&window, content);
    shoot(&window, "account-dialog");
    currentDialog()->findChild<QPushButton*>(QStringLiteral("close-account-dialog"))->click();
    co_await std::move(accountDialog);

    PasswordChangeActions actions;
    // Always answers with a message, so the picture shows the dialog after a refused change, and
    // it is then closed with its cancel button.
    actions.onSubmit = [](QString, QString, bool) -> QCoro::Task<std::optional<QString>> {
        co_return std::optional<QString>(QStringLiteral("현재 비밀번호가 맞지 않습니다."));
    };
    actions.onSendResetEmail = []() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(); };
    auto changeDialog = showPasswordChangeDialog(&window, actions);
    QWidget* route = currentDialog();
    type(route, "current-account-password", QStringLiteral("old-pass1"));
    type(route, "new-account-password", QStringLiteral("new-pass1"));
    type(route, "confirm-account-password", QStringLiteral("new-pass1"));
    route->findChild<QPushButton*>(QStringLiteral("submit-password-change"))->click();
    shoot(&window, "password-dialog");
    route->findChild<QPushButton*>(QStringLiteral("cancel-password-change"))->click();
    co_await std::move(changeDialog);

    // The same callbacks serve the second dialog; only the mode differs. Nothing is typed or
    // submitted this time, so its picture shows the untouched form.
    actions.resetMode = true;
    auto resetDialog = showPasswordChangeDialog(&window, actions);
    route = currentDialog();
    shoot(&window, "password-reset-dialog");
    route->findChild<QPushButton*>(QStringLiteral("cancel-password-change"))->click();
    co_await std::move(resetDialog);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: account_screens <output-folder> [ko|en]\n");
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    // Anything other than "en" falls back to Korean, so "fr" gives Korean screens and file names
    // ending in -ko.
    g_language = argc >= 3 && QByteArray(argv[2]) == "en" ? QStringLiteral("en") : QStringLiteral("ko");
    QDir().mkpath(g_folder);
    shell::LocaleController locale;
    locale.setLocale(QLocale(g_language == u"en" ? QLocale::English : QLocale::Korean));
    // The locale service and the theme are in place before the first widget is made. Both locals
    // live until main returns, so they outlast the window and its screens.
    shell::ScopedSettingsService<shell::LocaleController> scope(&locale);
    shell::installAppTheme(&locale);

    AuthClientOptions options;
    // The host is under a reserved domain that never resolves; requests are answered by
    // scriptedBackend.
    options.baseUrl = QUrl(QStringLiteral("https://screens.invalid"));
    options.publishableKey = QStringLiteral("sb_publishable_screens");
    auto store = std::make_shared<platform::InMemorySecureStore>();
    auto client = std::make_shared<AuthClient>(options, store, scriptedBackend);
    auto controller = AccountController::create(std::make_shared<AccountService>(client), RememberedLoginStore(store));
    controller->startAccountController();

    QWidget window;
    tools::showShotStage<QVBoxLayout>(window, QSize(960, 820));
    window.activateWindow();

    // The task starts running at once and goes on inside the wait below, which processes events
    // for up to 60 seconds.
    auto shots = run(window, controller);
    (void)QTest::qWaitFor([&] { return shots.isReady(); }, 60'000);
    controller->dispose();
    // Success needs both: no picture failed to save, and the run reached its end. A run that is
    // still waiting at the time limit gives status 1.
    return g_failures == 0 && shots.isReady() ? 0 : 1;
}

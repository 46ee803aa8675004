// Screenshots of the app shell in one UI language and one stored theme mode (the app shows its dark theme
// whatever is stored): the first run's language question, the introduction video dialog, the start-up's
// waiting view and its two error cards, the account loading and sign-in screens with the corner menus (and
// the language menu open), and the main window with its settings menu open. Nothing reaches the network: the guide's downloads go to a closed local
// port and the account backend never answers. Run it through tools/shell_shots.sh (Xvfb);
// usage: shell_shots <output-folder> <ko|en|zh-Hans|zh-Hant|ja> <light|dark>
#include "account/account_controller.h"
#include "account/account_loading_screen.h"
#include "account/sign_in_screen.h"
#include "common/async.h"
#include "localization/language_tags.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/in_memory_secure_store.h"
#include "root/bootstrap_views.h"
#include "shell/help/tutorial_flags.h"
#include "shell/kit/route_stack.h"
#include "shell/settings/app_shell.h"
#include "shell/settings/shell_settings_menus.h"
#include "shell/window/main_window.h"
#include "workspace/services/widget_workspace_dialogs.h"
#include "workspace/services/workspace_screen_inputs.h"
#include "workspace/services/workspace_services.h"
#include "workspace/workspace_screen.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QNetworkProxy>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <cstdio>

using namespace dorvalink;

namespace {

// Works through its scenes one after another without coroutines, waiting with QTest::qWait so that
// events and painting go on. main sets the folder and suffix that save() puts into each file name.
// A picture that cannot be saved or a widget that does not appear raises g_failures and the run
// goes on; the final count decides the exit code. The language question has its own window and
// store, while the other scenes share one window, whose stacked widget receives page after page.
QString g_folder;
QString g_suffix;
int g_failures = 0;

// With the suffix "en-dark", the name "sign-in" becomes shell-sign-in-en-dark.png in the output
// folder.
void save(const QPixmap& shot, const QString& name)
{
    const QString path = QDir(g_folder).filePath(QStringLiteral("shell-%1-%2.png").arg(name, g_suffix));
    const bool saved = shot.save(path);
    std::fprintf(saved ? stdout : stderr, saved ? "saved %s\n" : "could not save %s\n", qPrintable(path));
    if (!saved)
        ++g_failures;
}

void shootWindow(QWidget* window, const QString& name)
{
    // The grab copies what the X screen shows, so layout and painting must be over by then.
    QTest::qWait(400);
    const QRect area = window->frameGeometry();
    save(window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()), name);
}

// The whole screen, so that an open popup menu shows.
void shootScreen(const QString& name)
{
    QTest::qWait(400);
    save(QGuiApplication::primaryScreen()->grabWindow(0), name);
}

// Looks for a visible widget by object name and type for up to ten seconds, handling events
// meanwhile. It returns null and counts a failure when none appears, so callers that use the
// widget test the pointer first.
template <typename T = QWidget>
T* shown(QWidget* root, const char* key)
{
    T* found = nullptr;
    (void)QTest::qWaitFor([&] {
        // Going through all top-level widgets also finds dialogs and popups that are windows of
        // their own. If several visible widgets match, the last one found is returned.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            for (T* candidate : window->findChildren<T*>(QString::fromLatin1(key))) {
                if (candidate->isVisible())
                    found = candidate;
            }
        }
        return found != nullptr;
    }, 10'000);
    if (!found) {
        std::fprintf(stderr, "not shown: %s\n", key);
        ++g_failures;
    }
    (void)root;
    return found;
}

// Downloads that fail at once: a proxy on a closed local port.
std::unique_ptr<QNetworkAccessManager> offlineNetwork()
{
    auto manager = std::make_unique<QNetworkAccessManager>();
    manager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));
    return manager;
}

QCoro::Task<platform::HttpResponse> silentBackend(platform::HttpRequest)
{
    // Never resolved, so each request stays suspended at the co_await and the account screens keep
    // their state. It is static because it has to outlive the single calls that wait on it.
    static SharedPromise<platform::HttpResponse> never;
    const platform::HttpResponse answer = co_await never;
    co_return answer;
}

void placeWindow(QWidget& window)
{
    window.resize(shell::kMainWindowSize);
    window.move(0, 0);
    window.show();
    window.activateWindow();
}

// The store holds a theme but no "app.locale", and that missing entry is what brings up the
// question. The root page is a bare widget, as the question is all the picture needs.
void shootLanguageQuestion(const QString& theme)
{
    auto store = std::make_shared<platform::InMemoryPreferencesStore>(
        QMap<QString, platform::PreferenceValue>{{QStringLiteral("app.theme_mode"), theme}});
    shell::MainWindow window;
    window.setCentralWidget(new shell::AppShell([](QWidget* parent) { return new QWidget(parent); }, store,
                                                offlineNetwork));
    placeWindow(window);
    shown(&window, "language-choice-screen");
    shootWindow(&window, QStringLiteral("language-choice"));
}

void shootAppScreens(const QString& tag, const QString& theme)
{
    auto store = std::make_shared<platform::InMemoryPreferencesStore>(QMap<QString, platform::PreferenceValue>{
        {QStringLiteral("app.locale"), tag}, {QStringLiteral("app.theme_mode"), theme}});
    shell::MainWindow window;
    QStackedWidget* pages = nullptr;
    // The shell calls this builder to make its root page, and the lambda passes the stack out
    // through `pages`. Until that call `pages` is null, which is why it is tested before the first
    // page is added.
    auto* appShell = new shell::AppShell(
        [&pages](QWidget* parent) {
            pages = new QStackedWidget(parent);
            return pages;
        },
        store, offlineNetwork);
    window.setCentralWidget(appShell);
    placeWindow(window);

    // A new installation: the introduction shows over the root first.
    if (auto* close = shown<QPushButton>(&window, "tutorial-close")) {
        // The introduction lies over the root, so it has to be closed before the pages are shot.
        // If it never showed, shown() has counted the failure and the pages follow anyway.
        shootWindow(&window, QStringLiteral("onboarding"));
        close->click();
    }
    if (!pages)
        return;

    // Earlier pages stay in the stack, which owns them; a new page only becomes the current one.
    const auto showPage = [pages, &window](QWidget* page, const QString& name) {
        pages->addWidget(page);
        pages->setCurrentWidget(page);
        shootWindow(&window, name);
    };
    showPage(new root::BootstrapWaitingView(shell::buildShellSettingsMenus(store), pages),
             QStringLiteral("bootstrap-waiting"));
    // The card's two callbacks do nothing, since no button on it is pressed here.
    showPage(new root::BootstrapErrorCard(root::BootstrapFailure::connection, [] {}, [] {},
                                          shell::buildShellSettingsMenus(store), pages),
             QStringLiteral("bootstrap-error-connection"));
    showPage(new root::BootstrapErrorCard(root::BootstrapFailure::configuration, [] {}, [] {},
                                          shell::buildShellSettingsMenus(store), pages),
             QStringLiteral("bootstrap-error-configuration"));
    showPage(new account::AccountLoadingScreen(QStringLiteral("로그인 상태를 확인하고 있습니다."), pages),
             QStringLiteral("loading"));

    account::AuthClientOptions options;
    // The ending .invalid is reserved and never resolves, and requests go to silentBackend in any
    // case.
    options.baseUrl = QUrl(QStringLiteral("https://screens.invalid"));
    options.publishableKey = QStringLiteral("sb_publishable_screens");
    auto secrets = std::make_shared<platform::InMemorySecureStore>();
    auto client = std::make_shared<account::AuthClient>(options, secrets, silentBackend);
    // The client and the remembered login share one in-memory secret store, so no saved login of
    // the user is read or changed.
    auto controller = account::AccountController::create(std::make_shared<account::AccountService>(client),
                                                         account::RememberedLoginStore(secrets));
    controller->startAccountController();
    auto* signIn = new account::SignInScreen(controller, [] {}, std::nullopt, pages);
    signIn->setCornerWidget(shell::buildShellSettingsMenus(store));
    showPage(signIn, QStringLiteral("sign-in"));
    if (auto* languageButton = shown<QToolButton>(&window, "app-language-menu")) {
        // The menu is a popup window of its own, so the whole screen is grabbed. It is closed
        // afterwards, because it would otherwise lie over the next scene.
        languageButton->click();
        shootScreen(QStringLiteral("sign-in-language-menu"));
        if (auto* menu = window.findChild<QMenu*>(QStringLiteral("app-language-menu-popup")))
            menu->close();
    }

    // The workspace gets the same store as the shell, and its dialogs and window are set before
    // the screen state is built from the services.
    workspace::WorkspaceServices services = workspace::WorkspaceServices::forApplication();
    services.openPreferences = [store] { return store; };
    services.dialogs = std::make_shared<workspace::WidgetWorkspaceDialogs>(&window);
    services.window = &window;
    workspace::WorkspaceScreenInputs inputs;
    inputs.account = workspace::SignedInUser{QStringLiteral("u1"), QStringLiteral("someone@example.com")};
    auto* screen = new workspace::WorkspaceScreen(std::make_unique<workspace::WorkspaceScreenState>(inputs, services),
                                                  pages);
    pages->addWidget(screen);
    pages->setCurrentWidget(screen);
    // The page gets no picture of its own; the wait lets it settle before its settings menu is
    // opened.
    QTest::qWait(600);
    if (auto* settings = shown<QToolButton>(&window, "workspace-settings-button")) {
        settings->click();
        shootScreen(QStringLiteral("settings-menu"));
    }
    // The controller is ended while the window and the sign-in page that uses it still exist.
    controller->dispose();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The count is tested first, so argv[2] is read only when it is there. A tag that names no
    // known locale ends the program with 2.
    if (argc < 4 || !shell::localeFromTag(QString::fromLatin1(argv[2]))) {
        std::fprintf(stderr, "usage: shell_shots <output-folder> <ko|en|zh-Hans|zh-Hant|ja> <light|dark>\n");
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    const QString tag = QString::fromLatin1(argv[2]);
    const QString theme = QString::fromLatin1(argv[3]);
    QDir().mkpath(g_folder);

    // The question comes before a language is chosen, so one run is enough for it: "ko" saves it
    // under the theme alone, as in shell-language-choice-dark.png. The suffix then changes to the
    // "ko-dark" form for the other scenes.
    g_suffix = theme;
    if (tag == u"ko")
        shootLanguageQuestion(theme);
    g_suffix = tag + u'-' + theme;
    shootAppScreens(tag, theme);
    return g_failures == 0 ? 0 : 1;
}

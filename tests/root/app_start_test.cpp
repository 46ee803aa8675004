// Where the main window opens, and what the started app shows: the app shell around the root, with the
// first run's language question before the root, and the root even when the window's opening fails.

#include "data/contact_library_storage.h"
#include "data/workspace_preference_keys.h"
#include "platform/in_memory_preferences_store.h"
#include "root/app_root.h"
#include "root/app_start.h"
#include "root/root_fakes.h"
#include "shell/help/help_video_catalog.h"
#include "shell/settings/app_shell.h"
#include "shell/window/main_window.h"
#include "shell/window/window_placement.h"
#include "support/routed_network_access.h"
#include "support/scripted_http_server.h"
#include "support/widget_helpers.h"

#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace dorvalink;
using shell::DisplayArea;

namespace {

TEST(WindowPlacement, CentresOnTheVisibleAreaOfTheDisplayUnderThePointer)
{
    const QSize window(1440, 900);
    // A laptop panel with a top bar, and a larger display to its right with a dock on the left.
    const DisplayArea laptop{QRect(0, 0, 1920, 1080), QRect(0, 32, 1920, 1048)};
    const DisplayArea external{QRect(1920, 0, 2560, 1440), QRect(2020, 0, 2460, 1440)};
    struct Case {
        const char* name;
        QList<DisplayArea> displays;
        QPoint pointer;
        std::optional<QPoint> position;
    };
    const Case cases[] = {
        {"pointer on the first display", {laptop, external}, QPoint(100, 100), QPoint(240, 106)},
        {"pointer on the second display", {laptop, external}, QPoint(3000, 700), QPoint(2530, 270)},
        {"pointer outside every display: the primary", {laptop, external}, QPoint(-50, -50), QPoint(240, 106)},
        {"no visible area known: the whole display", {{QRect(0, 0, 1920, 1080), QRect()}}, QPoint(5, 5),
         QPoint(240, 90)},
        {"a display smaller than the window", {{QRect(0, 0, 1280, 720), QRect(0, 0, 1280, 720)}}, QPoint(5, 5),
         QPoint(-80, -90)},
        {"no displays", {}, QPoint(0, 0), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shell::centredWindowPosition(window, c.displays, c.pointer), c.position);
    }
}

void openNowhere(shell::MainWindow&) {}

root::AppRoot* startedRoot(shell::MainWindow& window)
{
    root::AppRoot* found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = window.findChild<root::AppRoot*>()) != nullptr; });
    return found;
}

TEST(AppStart, TheRootRunsInTheWindowEvenWhenItsOpeningFails)
{
    test::RootFakes fakes;
    test::ScriptedHttpServer offline;
    shell::MainWindow window;
    auto store = std::make_shared<platform::InMemoryPreferencesStore>(QMap<QString, platform::PreferenceValue>{
        {data::kContactLibraryKey, data::libraryStorageText({}, {})}, {QStringLiteral("app.locale"), QStringLiteral("en")}});
    shell::AppShell* appShell =
        root::startApp(window, {fakes.services(), store, test::networkAccessRoutedTo(offline.baseUrl())},
                       [](shell::MainWindow&) { throw std::runtime_error("window manager gone"); });
    ASSERT_NE(appShell, nullptr);
    EXPECT_EQ(window.centralWidget(), appShell);
    EXPECT_TRUE(window.isVisible());
    root::AppRoot* appRoot = startedRoot(window);
    ASSERT_NE(appRoot, nullptr);
    EXPECT_EQ(appRoot->screen(), root::RootScreen::waiting);
    EXPECT_EQ(fakes.starts.size(), 1u) << "the account services start once the settings are in";
}

TEST(AppStart, AFirstRunIsAskedItsLanguageBeforeTheRootStarts)
{
    test::RootFakes fakes;
    test::ScriptedHttpServer offline; // the guide is not found: the introduction shows its built-in entry
    shell::MainWindow window;
    auto store = std::make_shared<platform::InMemoryPreferencesStore>();
    root::startApp(window, {fakes.services(), store, test::networkAccessRoutedTo(offline.baseUrl())}, openNowhere);

    auto* english = test::waitForShown<QPushButton>(QStringLiteral("language-choice-en"));
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(window.findChild<root::AppRoot*>(), nullptr);
    EXPECT_TRUE(fakes.starts.empty()) << "nothing reaches the account services before the language is chosen";

    english->click();
    root::AppRoot* appRoot = startedRoot(window);
    ASSERT_NE(appRoot, nullptr);
    EXPECT_EQ(store->getString(QStringLiteral("app.locale")), QStringLiteral("en"));
    EXPECT_EQ(fakes.starts.size(), 1u);
    EXPECT_EQ(appRoot->screen(), root::RootScreen::waiting);
    // The waiting view's corner holds the shell's menus, reading the language just chosen.
    auto* language = test::waitForShown<QToolButton>(QStringLiteral("app-language-menu"));
    ASSERT_NE(language, nullptr);
    EXPECT_TRUE(appRoot->isAncestorOf(language));
    EXPECT_TRUE(language->text().startsWith(QStringLiteral("English")));

    // The introduction's picture is still on its way: let it settle before the server goes.
    shell::HelpVideoCatalog* catalog = shell::installedHelpVideoCatalog();
    ASSERT_NE(catalog, nullptr);
    SharedPromise<QByteArray> picture = catalog->thumbnail(catalog->entryFor(QStringLiteral("en")).thumbnail);
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture.isSettled(); }));
}

} // namespace

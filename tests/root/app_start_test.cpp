// Where the main window opens, and that the root runs in the window even when its opening steps fail.

#include "root/app_root.h"
#include "root/app_start.h"
#include "root/root_fakes.h"
#include "shell/window/main_window.h"
#include "shell/window/window_placement.h"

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

TEST(AppStart, TheRootRunsInTheWindowEvenWhenItsOpeningFails)
{
    test::RootFakes fakes;
    shell::MainWindow window;
    root::AppRoot* appRoot = root::startApp(window, fakes.services(), [](shell::MainWindow&) {
        throw std::runtime_error("window manager gone");
    });
    ASSERT_NE(appRoot, nullptr);
    EXPECT_EQ(window.centralWidget(), appRoot);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(appRoot->screen(), root::RootScreen::waiting);
    EXPECT_EQ(fakes.starts.size(), 1u) << "the account services start at once";
}

} // namespace

/*
 * Puts the app together in a window that already exists: it runs the opening steps, fills in the
 * services the caller left empty and makes the shell the central widget. The shell gets a function
 * that makes the AppRoot, so the root is not built here.
 */
#include "root/app_start.h"

#include "engine/render/pdf_renderer_check.h"
#include "platform/shared_preferences.h"
#include "root/app_root.h"
#include "root/startup_probe.h"
#include "shell/settings/app_shell.h"
#include "shell/settings/shell_settings_menus.h"
#include "shell/window/main_window.h"

#include <QTimer>
#include <QtGlobal>

#include <exception>

namespace dorvalink::root {

void openMainWindow(shell::MainWindow& window)
{
    window.showAtStartSize();
}

shell::AppShell* startApp(shell::MainWindow& window, AppStartServices services, const WindowOpening& opening)
{
    try {
        opening(window);
    } catch (const std::exception& error) {
        qWarning("Opening the main window failed: %s", error.what());
    } catch (...) {
        qWarning("Opening the main window failed");
    }
    probeFirstFrame(&window);
    if (!services.preferences)
        services.preferences = platform::sharedPreferences();
    // Needs the store chosen just above, since the lambda copies the pointer, and must come before
    // services.root is moved into the shell's factory.
    if (!services.root.makeSettingsMenus) {
        services.root.makeSettingsMenus = [store = services.preferences] {
            return shell::buildShellSettingsMenus(store);
        };
    }
    auto* appShell = new shell::AppShell(
        [rootServices = std::move(services.root)](QWidget* parent) { return new AppRoot(rootServices, parent); },
        std::move(services.preferences), std::move(services.makeNetwork));
    window.setCentralWidget(appShell);
    // Opening steps that threw, or did not show the window, would otherwise leave it hidden.
    if (!window.isVisible())
        window.show();
    // The renderer's check runs once the first frame is out, so it never holds the window back.
    QTimer::singleShot(0, &window, [] {
        auto checking = engine::runPdfRendererCheckOnce();
        (void)checking;
    });
    return appShell;
}

} // namespace dorvalink::root

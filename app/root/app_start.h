#pragma once

// The app's entry once the host has made the main window and installed its channel handlers: the
// window's opening steps, then the app shell in the window, which loads the settings, asks a first run
// for its language and only then builds the root.

#include "platform/network_access.h"
#include "platform/preferences_store.h"
#include "root/root_services.h"

#include <functional>
#include <memory>

namespace dorvalink::shell {
class AppShell;
class MainWindow;
}

namespace dorvalink::root {

// The window's opening steps (normal state, size, centring, minimum size, title, show and focus); a
// failure is logged and the app runs all the same.
using WindowOpening = std::function<void(shell::MainWindow& window)>;
void openMainWindow(shell::MainWindow& window);

struct AppStartServices {
    RootServices root;
    // The store the settings are read from and written to; none: the process's one store.
    std::shared_ptr<platform::PreferencesStore> preferences;
    // Serves the in-app guide's downloads.
    platform::NetworkAccessFactory makeNetwork = platform::makeSystemNetworkAccess;
};

// Places the app shell in the window and returns it; the window owns it. The root's corner menus are the
// shell's theme and language menus over the same store unless `services.root` brings its own.
shell::AppShell* startApp(shell::MainWindow& window, AppStartServices services,
                          const WindowOpening& opening = openMainWindow);

} // namespace dorvalink::root

#pragma once

// The app's entry once the host has made the main window and installed its channel handlers: the
// window's opening steps, then the root view in the window.

#include "root/root_services.h"

#include <functional>

namespace dorvalink::shell {
class MainWindow;
}

namespace dorvalink::root {

class AppRoot;

// The window's opening steps (normal state, size, centring, minimum size, title, show and focus); a
// failure is logged and the root runs all the same.
using WindowOpening = std::function<void(shell::MainWindow& window)>;
void openMainWindow(shell::MainWindow& window);

// Places the root in the window and returns it; the window owns it.
AppRoot* startApp(shell::MainWindow& window, RootServices services, const WindowOpening& opening = openMainWindow);

} // namespace dorvalink::root

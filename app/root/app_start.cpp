#include "root/app_start.h"

#include "engine/render/pdf_renderer_check.h"
#include "root/app_root.h"
#include "root/startup_probe.h"
#include "shell/window/main_window.h"

#include <QTimer>
#include <QtGlobal>

#include <exception>

namespace dorvalink::root {

namespace {

// The app shell (settings load, first-run language question, settings menus) wraps the root here once it
// exists; until then the root is the window's content.
QWidget* wrapInAppShell(AppRoot* root)
{
    return root;
}

} // namespace

void openMainWindow(shell::MainWindow& window)
{
    window.showAtStartSize();
}

AppRoot* startApp(shell::MainWindow& window, RootServices services, const WindowOpening& opening)
{
    try {
        opening(window);
    } catch (const std::exception& error) {
        qWarning("Opening the main window failed: %s", error.what());
    } catch (...) {
        qWarning("Opening the main window failed");
    }
    probeFirstFrame(&window);
    auto* root = new AppRoot(std::move(services));
    window.setCentralWidget(wrapInAppShell(root));
    if (!window.isVisible())
        window.show();
    // The renderer's check runs once the first frame is out, so it never holds the window back.
    QTimer::singleShot(0, &window, [] {
        auto checking = engine::runPdfRendererCheckOnce();
        (void)checking;
    });
    return root;
}

} // namespace dorvalink::root

// Opens the main window with the workspace screen: signed in (not local), no account yet, the opening
// size and title of the main window. Used by `./dev run` until the app's start-up takes over.

#include "interim_theme.h"

#include "platform/page_memory_reuse.h"
#include "shell/window/main_window.h"
#include "workspace/screen/workspace_screen.h"
#include "workspace/widget_workspace_dialogs.h"

#include <QApplication>

using namespace dorvalink;

int main(int argc, char** argv)
{
    platform::keepPageBuffersForReuse();
    QApplication app(argc, argv);
    tools::applyInterimTheme(app);

    shell::MainWindow window;
    workspace::WorkspaceServices services = workspace::WorkspaceServices::forApplication();
    services.dialogs = std::make_shared<workspace::WidgetWorkspaceDialogs>(&window);
    services.window = &window;
    workspace::WorkspaceScreenInputs inputs;
    inputs.localMode = false;
    auto state = std::make_unique<workspace::WorkspaceScreenState>(std::move(inputs), std::move(services));
    window.setCentralWidget(new workspace::WorkspaceScreen(std::move(state)));
    window.showAtStartSize();
    return app.exec();
}

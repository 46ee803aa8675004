// Opens the main window with the workspace screen: signed in (not local), no account yet, the opening
// size and title of the main window, the app theme and the host's channel handlers. Used by `./dev run`
// until the app's start-up takes over.

#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "platform/host_channel_handlers.h"
#include "platform/page_memory_reuse.h"
#include "shell/kit/app_theme.h"
#include "shell/window/main_window.h"
#include "workspace/screen/workspace_screen.h"
#include "workspace/widget_workspace_dialogs.h"

#include <QApplication>

using namespace dorvalink;

int main(int argc, char** argv)
{
    platform::keepPageBuffersForReuse();
    QApplication app(argc, argv);
    shell::LocaleController locale;
    shell::ScopedSettingsService<shell::LocaleController> localeScope(&locale);
    shell::installAppTheme(&locale);

    shell::MainWindow window;
    platform::HostServices host;
    host.mainWindow = &window;
    platform::installHostChannelHandlers(host);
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

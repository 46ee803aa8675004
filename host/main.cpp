// The dorvalink executable. A start while the app already runs hands its link (or just the wish to see
// the window) to the running app and exits. Otherwise: the application object, the app theme, the main
// window with the host's channel handlers, the hand-over socket, and then the app itself (the app shell,
// which owns the settings, around the root). Links of the app's scheme, from the command line or from
// later starts, go to the account services.

#include "account/account_bootstrap.h"
#include "platform/host_channel_handlers.h"
#include "platform/incoming_links.h"
#include "platform/launch_links.h"
#include "platform/page_memory_reuse.h"
#include "platform/shared_preferences.h"
#include "platform/single_instance.h"
#include "root/app_start.h"
#include "root/application_workspace_page.h"
#include "shell/kit/app_theme.h"
#include "shell/window/main_window.h"

#include <QApplication>

#include <cstdio>

using namespace dorvalink;

namespace {

QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void bringToFront(QWidget& window)
{
    if (window.isMinimized())
        window.showNormal();
    window.show();
    window.raise();
    window.activateWindow();
}

// The start ends here; its output says so, as no new window opens.
int startHandedOver()
{
    std::puts("dorvalink: handed the start over to the running window");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<QUrl> link = platform::appLinkOfArguments(argumentsOf(argc, argv));
    const platform::SingleInstanceOptions handOver;
    QByteArray message = platform::handOverMessageFor(link);
    if (message.size() > handOver.maximumMessageBytes) {
        std::fputs("dorvalink: the link is too long and was ignored\n", stderr);
        message.clear();
    }
    switch (platform::handOverToRunningInstance(handOver, message)) {
    case platform::HandOverResult::handedOver: return startHandedOver();
    case platform::HandOverResult::failed:
        std::fputs("dorvalink: the running app did not answer\n", stderr);
        return 1;
    case platform::HandOverResult::noInstance: break;
    }

    platform::keepPageBuffersForReuse();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("dorvalink"));
    QApplication::setDesktopFileName(QStringLiteral("dorvalink"));

    platform::SingleInstanceServer server(handOver);
    if (!server.listen()) {
        // Another start won the race for the socket.
        if (platform::handOverToRunningInstance(handOver, message) == platform::HandOverResult::handedOver)
            return startHandedOver();
        qWarning("dorvalink: later starts cannot reach this one: %s", qPrintable(server.errorString()));
    }

    // The theme from the first frame on; the app shell makes its texts follow the language once it is known.
    shell::installAppTheme();

    shell::MainWindow window;
    platform::HostServices host;
    host.mainWindow = &window;
    platform::installHostChannelHandlers(host);

    QObject::connect(&server, &platform::SingleInstanceServer::messageReceived, &window,
                     [&window](const QByteArray& received) {
                         if (const std::optional<QUrl> handed = platform::appLinkOfMessage(received))
                             platform::deliverIncomingLink(*handed);
                         bringToFront(window);
                     });
    if (link)
        platform::deliverIncomingLink(*link);

    root::AppStartServices services;
    services.root.makeWorkspace = root::applicationWorkspacePages(&window);
    services.preferences = platform::sharedPreferences();
    root::startApp(window, std::move(services));

    const int code = app.exec();
    account::AccountBackend::instance().shutdown();
    return code;
}

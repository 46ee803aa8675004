// The settings menu's help entry: the help video dialog over the in-app guide, on the main window.

#include "workspace/workspace_screen_state.h"

#include "shell/help/onboarding_video_dialog.h"
#include "shell/kit/system_opener.h"

namespace dorvalink::workspace {

QCoro::Task<void> WorkspaceScreenState::openHelpVideos()
{
    QWidget* parent = m_services.window ? m_services.window->dialogParent() : nullptr;
    if (!m_mounted || !parent)
        co_return;
    QCoro::Task<void> shown = shell::openHelpFromMenu(parent, shell::openWebPage);
    co_await std::move(shown);
}

} // namespace dorvalink::workspace

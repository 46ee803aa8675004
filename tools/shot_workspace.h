#pragma once

// The workspace of a screenshot program, with preferences kept in memory so nothing of the user's is read or
// changed: the services of a screen state driven without a window of the app (every dialog answered in text),
// or the whole screen shown in a window.

#include "platform/in_memory_preferences_store.h"
#include "shell/window/main_window.h"
#include "workspace/services/text_workspace_dialogs.h"
#include "workspace/services/workspace_screen_inputs.h"
#include "workspace/services/workspace_services.h"
#include "workspace/workspace_screen.h"
#include "workspace/workspace_screen_state.h"

#include <memory>

namespace dorvalink::tools {

inline workspace::WorkspaceServices shotWorkspaceServices()
{
    workspace::WorkspaceServices services;
    services.dialogs = std::make_shared<workspace::TextWorkspaceDialogs>();
    const auto store = std::make_shared<platform::InMemoryPreferencesStore>();
    services.openPreferences = [store] { return store; };
    return services;
}

// The workspace screen with the application's services over `store`, shown as the window's content.
inline workspace::WorkspaceScreen* showShotWorkspace(shell::MainWindow& window,
                                                     std::shared_ptr<platform::InMemoryPreferencesStore> store,
                                                     std::shared_ptr<workspace::WorkspaceDialogs> dialogs)
{
    workspace::WorkspaceServices services = workspace::WorkspaceServices::forApplication();
    services.openPreferences = [store] { return store; };
    services.dialogs = std::move(dialogs);
    services.window = &window;
    auto* screen = new workspace::WorkspaceScreen(
        std::make_unique<workspace::WorkspaceScreenState>(workspace::WorkspaceScreenInputs{}, services));
    window.setCentralWidget(screen);
    window.resize(shell::kMainWindowSize);
    window.move(0, 0);
    window.show();
    return screen;
}

} // namespace dorvalink::tools

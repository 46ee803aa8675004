#pragma once

// The workspace services of a screenshot program that drives a screen state without a window of the app:
// every dialog answered in text, preferences kept in memory, so nothing of the user's is read or changed.

#include "platform/in_memory_preferences_store.h"
#include "workspace/text_workspace_dialogs.h"
#include "workspace/workspace_services.h"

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

} // namespace dorvalink::tools

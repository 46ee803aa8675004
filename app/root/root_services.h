#pragma once

// What the root and the auth gate take from outside: how the account services start, how a workspace
// page is made, and the app shell's settings menus for the corner of the pages before sign-in.

#include "account/account_bootstrap.h"
#include "root/workspace_page.h"

#include <functional>

class QWidget;

namespace dorvalink::root {

struct RootServices {
    std::function<account::AccountServicesStart(account::AccountRoot& root)> beginAccountServices =
        account::beginAccountServices;
    WorkspacePageFactory makeWorkspace;
    // The language and theme menus for a page's top-right corner; none leaves the corner empty.
    std::function<QWidget*()> makeSettingsMenus;
};

} // namespace dorvalink::root

#pragma once

// The workspace page of the application: the workspace screen with the application's services in the
// main window and, when signed in, the account's way from the workspace (its dialogs, the recovery
// dialog and the result notices), kept in step with the controller.

#include "root/workspace_page.h"

namespace dorvalink::account {
class WorkspaceAccount;
}
namespace dorvalink::shell {
class WindowManager;
}
namespace dorvalink::workspace {
class WorkspaceScreen;
}

namespace dorvalink::root {

class ApplicationWorkspacePage : public WorkspacePage {
    Q_OBJECT
public:
    ApplicationWorkspacePage(WorkspacePageRequest request, shell::WindowManager* window, QWidget* parent = nullptr);
    ~ApplicationWorkspacePage() override;

    QCoro::Task<void> settlePendingWrites() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::shared_ptr<account::AccountController> m_controller;
    account::WorkspaceAccount* m_account = nullptr;
    workspace::WorkspaceScreen* m_screen = nullptr;
    bool m_started = false;
};

// The factory the root uses in the application.
WorkspacePageFactory applicationWorkspacePages(shell::WindowManager* window);

} // namespace dorvalink::root

#pragma once

// The workspace as the root and the auth gate show it: a page made for one set of screen inputs that can
// tell when its queued writes have finished, so a screen that replaces it never cuts a save off.

#include "account/account_controller.h"
#include "workspace/services/workspace_screen_inputs.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

namespace dorvalink::root {

struct WorkspacePageRequest {
    workspace::WorkspaceScreenInputs inputs;
    // The signed-in account's controller; none for the local workspace.
    std::shared_ptr<account::AccountController> controller;
};

class WorkspacePage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Done once the workspace's queued saves and a running backup or import have finished.
    virtual QCoro::Task<void> settlePendingWrites() = 0;
};

using WorkspacePageFactory = std::function<WorkspacePage*(WorkspacePageRequest request)>;

} // namespace dorvalink::root

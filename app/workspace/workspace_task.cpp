// The screen's side of the task controller: what it is given of the screen, and the panels' concerns of its
// notifications.

#include "workspace/workspace_screen_state.h"

#include "shell/kit/focused_text_field.h"
#include "workspace/control/preview_scheduler.h"
#include "workspace/control/task_controller.h"
#include "workspace/control/workspace_restore_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/services/workspace_dialogs.h"
#include "workspace/services/workspace_services.h"

namespace dorvalink::workspace {

// Connects the screen and its task controller in both directions. The controller receives the
// document, the dialogs and a set of callbacks in the inputs built here; its signals come back as
// rebuilds, each limited to the concerns that signal can change. The callbacks capture the screen
// state itself, so they must not be called once it is gone.
TaskControllerInputs WorkspaceScreenState::taskControllerInputs()
{
    TaskControllerInputs inputs;
    inputs.document = m_document.get();
    inputs.dialogs = m_services->dialogs;
    inputs.isMounted = [this] { return m_mounted; };
    inputs.ensureWritable = [this] { return ensureWritable(); };
    inputs.recordAndSaveLibrary = [this] { recordAndSaveLibrary(); };
    inputs.workspaceChanged = [this] { onWorkspaceChanged(); };
    inputs.showMessage = [this](QString text) { startDetached(showMessageDialog(std::move(text))); };
    // The scheduler is looked up when the callback runs, not when the inputs are built, so it may
    // be created after them.
    inputs.typingEnded = [this] { m_previewScheduler->endTypingPause(); };
    inputs.isTextFieldFocused = [] { return shell::isTextFieldFocused(); };
    return inputs;
}

void WorkspaceScreenState::forwardTaskNotifications()
{
    const TaskController* task = m_task.get();
    // Passing this as the context lets Qt drop the connection when the screen state is destroyed,
    // so no rebuild reaches a dead screen.
    for (const auto notification : {&TaskController::taskViewChanged, &TaskController::suggestionChanged})
        connect(task, notification, this, [this] { rebuild(WorkspaceConcern::task); });
    connect(task, &TaskController::libraryEdited, this,
            [this] { rebuild(WorkspaceConcern::library | WorkspaceConcern::task); });
    connect(task, &TaskController::targetGroupChanged, this,
            [this] { rebuild(WorkspaceConcern::library | WorkspaceConcern::task); });
    connect(task, &TaskController::shownContactChanged, this,
            [this] { rebuild(WorkspaceConcern::task | WorkspaceConcern::preview); });
}

QList<data::WatermarkContact> WorkspaceScreenState::taskWatermarks() const
{
    return m_task->taskWatermarks();
}

} // namespace dorvalink::workspace

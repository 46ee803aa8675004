// The window's close button: stop a running export, offer to keep a changed recipe, let a running backup
// or import end, finish the pending saves, then destroy the window.

#include "workspace/workspace_screen_state.h"

#include "workspace/control/recipe_controller.h"
#include "workspace/control/release_check_controller.h"
#include "workspace/control/preview_scheduler.h"

namespace dorvalink::workspace {

void WorkspaceScreenState::onWindowCloseRequested()
{
    if (isClosing || isQuitting)
        return;
    rebuild(WorkspaceConcern::screen, [this] { isClosing = true; });
    startDetached(handleWindowCloseRequest());
}

QCoro::Task<void> WorkspaceScreenState::handleWindowCloseRequest()
{
    const QPointer<WorkspaceScreenState> state = self();
    std::exception_ptr failure;
    try {
        if (!m_exportController->isRunning()) {
            QCoro::Task<void> confirming = confirmRecipeChangesAndQuit();
            co_await std::move(confirming);
        } else {
            // Waits for the run's work to end also before its dialog opens, so no part of the run outlives
            // the window.
            const SharedPromise<void> runEnded = m_exportController->stopForClose();
            co_await runEnded;
            if (!state)
                co_return;
            QCoro::Task<void> quitting = quitApplication();
            co_await std::move(quitting);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!state)
        co_return;
    if (failure) {
        isQuitting = false;
        setWindowPreventClose(true);
        if (m_mounted) {
            m_previewScheduler->refresh();
            QCoro::Task<void> shown = showMessageDialog(describeError(failure));
            co_await std::move(shown);
            if (!state)
                co_return;
        }
    }
    rebuild(WorkspaceConcern::screen, [this] { isClosing = false; });
}

QCoro::Task<void> WorkspaceScreenState::confirmRecipeChangesAndQuit()
{
    const QPointer<WorkspaceScreenState> state = self();
    const std::optional<data::WatermarkPreset> active = m_recipeController->activeRecipe();
    if (active && m_recipeController->isActiveRecipeModified()) {
        QCoro::Task<std::optional<RecipeChangesChoice>> asking = m_services.dialogs->askRecipeChanges(active->name);
        const std::optional<RecipeChangesChoice> choice = co_await std::move(asking);
        if (!mounted(state) || !choice)
            co_return;
        if (*choice == RecipeChangesChoice::update) {
            QCoro::Task<bool> updating = m_recipeController->updateActiveRecipe();
            const bool updated = co_await std::move(updating);
            if (!updated || !mounted(state))
                co_return;
        } else if (*choice == RecipeChangesChoice::saveAsNew) {
            QCoro::Task<bool> saving = m_recipeController->saveAsNewRecipe();
            const bool saved = co_await std::move(saving);
            if (!saved || !mounted(state))
                co_return;
        }
    }
    QCoro::Task<void> quitting = quitApplication();
    co_await std::move(quitting);
}

QCoro::Task<void> WorkspaceScreenState::quitApplication()
{
    const QPointer<WorkspaceScreenState> state = self();
    rebuild(WorkspaceConcern::screen, [this] { isQuitting = true; });
    m_previewScheduler->stop();
    m_releaseCheck->stopTimers();
    // A backup being written or an import being committed ends first: no file is left half written and no
    // commit is cut short. Then every queued save, its own among them, finishes.
    QCoro::Task<void> settled = settlePendingWrites();
    co_await std::move(settled);
    if (!state)
        co_return;
    // A finished run's dialog waits for the user; quitting closes it so the run's clean-up ends too.
    m_exportController->closeProgressDialog();
    if (!m_services.window)
        co_return;
    shell::WindowManager* const window = m_services.window;
    QCoro::Task<void> destroying = window->destroyWindow();
    co_await std::move(destroying);
}

} // namespace dorvalink::workspace

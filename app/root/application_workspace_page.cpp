/*
 * Builds the workspace screen and, when the request brings a controller, a WorkspaceAccount beside
 * it. Hooks let that object show notices and dialogs on this page, and the controller's changed
 * signal gives it fresh inputs. It is started when the page is first shown; without a controller
 * the page is the screen alone.
 */
#include "root/application_workspace_page.h"

#include "account/workspace_account.h"
#include "localization/korean_translation.h"
#include "root/startup_probe.h"
#include "shell/kit/timed_notice.h"
#include "shell/window/window_manager.h"
#include "workspace/control/workspace_restore_controller.h"
#include "workspace/services/widget_workspace_dialogs.h"
#include "workspace/services/workspace_services.h"
#include "workspace/workspace_screen.h"

#include <QPointer>
#include <QVBoxLayout>

namespace dorvalink::root {

ApplicationWorkspacePage::ApplicationWorkspacePage(WorkspacePageRequest request, shell::WindowManager* window,
                                                   QWidget* parent)
    : WorkspacePage(parent), m_controller(std::move(request.controller))
{
    setObjectName(QStringLiteral("workspace-page"));
    if (m_controller) {
        account::WorkspaceAccountHooks hooks;
        hooks.showTimedNotice = [this](QString text, std::chrono::milliseconds duration) {
            shell::showTimedNotice(this, shell::translateForState(text), duration);
        };
        hooks.showMessageDialog = [this](QString text) -> QCoro::Task<void> {
            // The hooks are made before the screen, so m_screen can still be null; the caller then
            // gets a task that is already finished.
            if (m_screen)
                return m_screen->state().showMessageDialog(std::move(text));
            return []() -> QCoro::Task<void> { co_return; }();
        };
        m_account = new account::WorkspaceAccount(this, std::move(hooks), this);
        m_account->setInputs(account::workspaceAccountInputs(m_controller));
        // Set before request.inputs is moved into the screen's state below. The function lives on
        // there, so it holds the account object weakly and returns a finished task once that is
        // gone.
        request.inputs.openAccountDialog = [account = QPointer<account::WorkspaceAccount>(m_account)]() {
            if (account)
                return account->openAccountDialog();
            return []() -> QCoro::Task<void> { co_return; }();
        };
        connect(m_controller.get(), &account::AccountController::changed, this, [this] {
            // After the controller is disposed, the account object keeps the last inputs it was
            // given.
            if (!m_controller->isDisposed())
                m_account->setInputs(account::workspaceAccountInputs(m_controller));
        });
    }

    workspace::WorkspaceServices services = workspace::WorkspaceServices::forApplication();
    QWidget* dialogParent = window ? window->dialogParent() : nullptr;
    services.dialogs = std::make_shared<workspace::WidgetWorkspaceDialogs>(dialogParent);
    services.window = window;
    auto state = std::make_unique<workspace::WorkspaceScreenState>(std::move(request.inputs), std::move(services));
    m_screen = new workspace::WorkspaceScreen(std::move(state), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_screen);

    if (m_controller && startupProbeEnabled()) {
        // The coroutine takes its values as parameters, which are copied into its frame. Captures
        // would belong to the lambda object, which is gone at the end of this statement while the
        // wait goes on. The screen may close in the meantime, hence the weak pointer.
        auto probing = [](QPointer<workspace::WorkspaceScreen> screen, SharedPromise<void> restored) -> QCoro::Task<void> {
            co_await restored;
            if (screen)
                probeWorkspacePainted(screen);
        }(m_screen, m_screen->state().workspaceRestore().ended());
        (void)probing;
    }
}

ApplicationWorkspacePage::~ApplicationWorkspacePage() = default;

QCoro::Task<void> ApplicationWorkspacePage::settlePendingWrites()
{
    return m_screen->state().settlePendingWrites();
}

void ApplicationWorkspacePage::showEvent(QShowEvent* event)
{
    WorkspacePage::showEvent(event);
    // A page can be hidden and shown many times, but the account object is started only once.
    if (!m_started && m_account) {
        m_started = true;
        m_account->start();
    }
}

WorkspacePageFactory applicationWorkspacePages(shell::WindowManager* window)
{
    // Holds a plain pointer, so a window manager that is given must outlive the factory's use. The
    // page is made without a parent, and the caller has to place it.
    return [window](WorkspacePageRequest request) -> WorkspacePage* {
        return new ApplicationWorkspacePage(std::move(request), window);
    };
}

} // namespace dorvalink::root

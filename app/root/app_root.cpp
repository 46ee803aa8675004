/*
 * Picks the root's screen from the state and the outcome of the latest start of the account
 * services. The state's changed signal runs sync(), which follows a start it has not seen yet,
 * told apart by its serial. awaitStart() waits for that start, stores its controller or error in
 * m_outcome and, outside local mode, runs sync() again to replace the waiting view or the error
 * card.
 */
#include "root/app_root.h"

#include "account/backend_config.h"
#include "root/auth_gate.h"
#include "root/bootstrap_views.h"
#include "root/screen_slot.h"

#include <QPointer>
#include <QVBoxLayout>

namespace dorvalink::root {

namespace {

BootstrapFailure failureOf(const std::exception_ptr& error)
{
    try {
        // Rethrowing reveals the type behind the pointer. It must not be null, which sync() checks
        // before it calls.
        std::rethrow_exception(error);
    } catch (const account::BackendConfigError&) {
        return BootstrapFailure::configuration;
    } catch (...) {
        return BootstrapFailure::connection;
    }
}

} // namespace

AppRoot::AppRoot(RootServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_state(new AppRootState(m_services.beginAccountServices, this)),
      m_slot(new ScreenSlot(this))
{
    setObjectName(QStringLiteral("app-root"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_slot);
    connect(m_state, &AppRootState::changed, this, &AppRoot::sync);
    sync();
}

AppRoot::~AppRoot()
{
    // Unmounting first keeps the state from emitting changed, and so from running sync(), while
    // the slot is being deleted.
    m_state->unmount();
    // The screens (the gate with its controller) go before the state they were made for.
    delete m_slot;
    m_slot = nullptr;
}

void AppRoot::sync()
{
    if (m_state->isLocalMode()) {
        // Keeps the open workspace when sync() runs again, instead of building a second one over
        // it.
        if (m_hasScreen && m_screen == RootScreen::localWorkspace)
            return;
        WorkspacePageRequest request;
        request.inputs.localMode = true;
        request.inputs.signIn = [state = QPointer<AppRootState>(m_state)] {
            if (state)
                state->leaveLocalMode();
        };
        show(RootScreen::localWorkspace, m_services.makeWorkspace(std::move(request)));
        return;
    }
    // Called before the serial is read: the first call begins the start and raises the serial from
    // 0 to 1, which then differs from m_followed.
    const account::AccountServicesStart start = m_state->bootstrapFuture();
    if (m_followed != m_state->bootstrapSerial()) {
        // A retry keeps the error card until it has an outcome; any other new start is waited for afresh.
        if (!m_state->isRetrying())
            m_outcome = {};
        follow(m_state->bootstrapSerial(), start);
    }
    if (m_outcome.controller) {
        if (m_hasScreen && m_screen == RootScreen::gate) {
            if (auto* gate = qobject_cast<AuthGate*>(m_slot->latest())) {
                // A gate already on screen takes over the new controller rather than being
                // rebuilt.
                gate->setController(m_outcome.controller);
                return;
            }
        }
        show(RootScreen::gate, new AuthGate(m_outcome.controller, m_services));
    } else if (m_outcome.error) {
        const BootstrapFailure failure = failureOf(m_outcome.error);
        auto* shown = qobject_cast<BootstrapErrorCard*>(m_slot->latest());
        // A retry that fails in the same way leaves its card in place; another kind of failure
        // gets a new card.
        if (m_hasScreen && m_screen == RootScreen::errorCard && shown && shown->failure() == failure)
            return;
        auto* card = new BootstrapErrorCard(
            failure, [state = QPointer<AppRootState>(m_state)] { if (state) state->enterLocalMode(); },
            [state = QPointer<AppRootState>(m_state)] { if (state) state->retryAccountServices(); },
            settingsMenus());
        show(RootScreen::errorCard, card);
    } else if (!m_hasScreen || m_screen != RootScreen::waiting) {
        show(RootScreen::waiting, new BootstrapWaitingView(settingsMenus()));
    }
}

void AppRoot::follow(int serial, account::AccountServicesStart start)
{
    // Set before the coroutine starts, because awaitStart() compares its serial with m_followed
    // once the start has ended, and the sync() it runs must not follow the same start again.
    m_followed = serial;
    auto awaiting = awaitStart(serial, std::move(start));
    (void)awaiting;
}

QCoro::Task<void> AppRoot::awaitStart(int serial, account::AccountServicesStart start)
{
    // The widget can be destroyed during the wait, so members are touched only after this pointer
    // has been checked.
    const QPointer<AppRoot> self(this);
    Outcome outcome;
    try {
        outcome.controller = co_await start;
    } catch (...) {
        outcome.error = std::current_exception();
    }
    if (!self || serial != m_followed) {
        // A start overtaken by a newer one: nobody shows its controller, so nobody else disposes it.
        if (outcome.controller && (!self || outcome.controller != m_outcome.controller))
            outcome.controller->dispose();
        co_return;
    }
    // A null controller without an exception would leave the waiting view up for good; as an error
    // it shows the card for a failed connection.
    if (!outcome.settled())
        outcome.error = std::make_exception_ptr(std::runtime_error("account services gave no controller"));
    m_outcome = std::move(outcome);
    if (!m_state->isLocalMode())
        sync();
}

void AppRoot::show(RootScreen screen, QWidget* widget)
{
    m_screen = screen;
    m_hasScreen = true;
    m_slot->showScreen(widget);
}

QWidget* AppRoot::settingsMenus() const
{
    return m_services.makeSettingsMenus ? m_services.makeSettingsMenus() : nullptr;
}

} // namespace dorvalink::root

/*
 * Turns account changes into screens. A change signal, a new controller or a local-view switch
 * ends in refresh(), which maps the stage through gateScreenFor() and compares the result with the
 * screen it recorded last. If nothing differs, the existing screen is updated in place; otherwise
 * makeScreen() builds a new one and the slot decides when it appears. m_screen, m_hasScreen and
 * m_workspaceUserId describe the last screen handed to the slot, so they can run ahead of what is
 * visible.
 */
#include "root/auth_gate.h"

#include "account/account_loading_screen.h"
#include "account/sign_in_screen.h"
#include "localization/korean_translation.h"
#include "root/screen_slot.h"

#include <QVBoxLayout>

namespace dorvalink::root {

using account::AccountController;
using account::AccountStage;

namespace {

const auto kCheckingStatus = u"로그인 상태를 확인하고 있습니다.";
const auto kRestoringStatus = u"계정 정보를 불러오고 있습니다.";

std::optional<QString> translatedLinkMessage(const AccountController& controller)
{
    // An absent message and an empty one both come out as no value, so the sign-in screen has a
    // single case for nothing to say.
    if (!controller.linkMessage() || controller.linkMessage()->isEmpty())
        return std::nullopt;
    return shell::translateForContext(*controller.linkMessage());
}

} // namespace

GateScreen gateScreenFor(AccountStage stage, bool localView)
{
    switch (stage) {
    case AccountStage::checking:
    case AccountStage::restoring: return GateScreen::loading;
    case AccountStage::signedIn: return GateScreen::workspace;
    // These three stages share one result, so a move from signedOut to submitting keeps the same
    // sign-in screen instead of building another.
    case AccountStage::signedOut:
    case AccountStage::submitting:
    case AccountStage::emailSent: break;
    }
    return localView ? GateScreen::localWorkspace : GateScreen::signIn;
}

QString gateLoadingStatus(AccountStage stage)
{
    return QString::fromUtf16(stage == AccountStage::restoring ? kRestoringStatus : kCheckingStatus);
}

workspace::WorkspaceScreenInputs signedInWorkspaceInputs(const std::shared_ptr<AccountController>& controller)
{
    workspace::WorkspaceScreenInputs inputs;
    if (const std::optional<account::SignedInAccount>& account = controller->state().account)
        inputs.account = workspace::SignedInUser{account->user.id, account->user.email};
    // The callback holds the controller weakly, so the workspace's inputs do not keep it alive.
    // Once the controller is gone or disposed, the answer is false.
    inputs.isPasswordRecoveryPending = [weak = std::weak_ptr<AccountController>(controller)] {
        const std::shared_ptr<AccountController> live = weak.lock();
        return live && !live->isDisposed() && live->passwordRecovery();
    };
    inputs.localMode = false;
    return inputs;
}

AuthGate::AuthGate(std::shared_ptr<AccountController> controller, RootServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_controller(std::move(controller)),
      m_slot(new ScreenSlot(this))
{
    setObjectName(QStringLiteral("auth-gate"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_slot);
    // Comes last because attach() may build a screen at once, which needs the services, the slot
    // and the layout in place.
    attach();
}

AuthGate::~AuthGate()
{
    detach();
}

void AuthGate::setController(std::shared_ptr<AccountController> controller)
{
    // Without this return the same controller would be disposed and then started again.
    if (controller == m_controller)
        return;
    detach();
    m_controller = std::move(controller);
    m_localView = false;
    attach();
}

void AuthGate::attach()
{
    if (!m_controller)
        return;
    // Connected before the start, so a change signalled during startAccountController() is not
    // missed.
    m_listener = connect(m_controller.get(), &AccountController::changed, this, &AuthGate::onAccountChanged);
    m_controller->startAccountController();
    // Forces a new screen: one built for the previous controller may match by stage but still
    // holds that controller.
    refresh(true);
}

void AuthGate::detach()
{
    // Disconnected first, so a change signalled by dispose() cannot start a refresh.
    disconnect(m_listener);
    if (m_controller)
        m_controller->dispose();
}

void AuthGate::showLocalView()
{
    // Only a request: refresh() clears the flag again if the stage is not a sign-in stage.
    m_localView = true;
    refresh(false);
}

void AuthGate::leaveLocalView()
{
    m_localView = false;
    refresh(false);
}

void AuthGate::onAccountChanged()
{
    refresh(false);
}

void AuthGate::refresh(bool rebuild)
{
    const account::AccountState& state = m_controller->state();
    // The local view lasts only while the controller stays signed out.
    if (!account::isSignInStage(state.stage))
        m_localView = false;
    const GateScreen wanted = gateScreenFor(state.stage, m_localView);
    const std::optional<QString> userId =
        state.account ? std::optional<QString>(state.account->user.id) : std::nullopt;
    // m_screen starts as loading, so m_hasScreen keeps the first refresh from taking an empty slot
    // for a loading screen. A workspace also has to belong to the same user: a change from user A
    // to user A keeps the page, one from A to B builds a new one.
    const bool sameScreen = m_hasScreen && wanted == m_screen &&
                            (wanted != GateScreen::workspace || userId == m_workspaceUserId);
    if (sameScreen && !rebuild) {
        // The update goes to the screen waiting behind a settling workspace, if there is one,
        // since that is the one m_screen describes. A workspace matches neither cast and is left
        // alone.
        QWidget* shown = m_slot->latest();
        if (auto* loading = qobject_cast<account::AccountLoadingScreen*>(shown))
            loading->setStatusText(gateLoadingStatus(state.stage));
        else if (auto* signIn = qobject_cast<account::SignInScreen*>(shown))
            signIn->setLinkMessage(translatedLinkMessage(*m_controller));
        return;
    }
    m_screen = wanted;
    m_hasScreen = true;
    m_workspaceUserId = wanted == GateScreen::workspace ? userId : std::nullopt;
    m_slot->showScreen(makeScreen(wanted));
}

QWidget* AuthGate::makeScreen(GateScreen screen)
{
    switch (screen) {
    case GateScreen::loading:
        return new account::AccountLoadingScreen(gateLoadingStatus(m_controller->state().stage));
    case GateScreen::signIn: {
        auto* signIn = new account::SignInScreen(m_controller, [this] { showLocalView(); },
                                                 translatedLinkMessage(*m_controller));
        // Tested first because calling an empty std::function throws.
        if (m_services.makeSettingsMenus)
            signIn->setCornerWidget(m_services.makeSettingsMenus());
        return signIn;
    }
    case GateScreen::localWorkspace: {
        WorkspacePageRequest request;
        request.inputs.localMode = true;
        // The guarded pointer turns a late call, after the gate has gone, into nothing.
        request.inputs.signIn = [gate = QPointer<AuthGate>(this)] {
            if (gate)
                gate->leaveLocalView();
        };
        return m_services.makeWorkspace(std::move(request));
    }
    case GateScreen::workspace: {
        WorkspacePageRequest request;
        request.inputs = signedInWorkspaceInputs(m_controller);
        request.controller = m_controller;
        return m_services.makeWorkspace(std::move(request));
    }
    }
    return nullptr;
}

} // namespace dorvalink::root

#pragma once

// The auth gate: owns one account controller at a time and shows, by its stage, the loading screen, the
// sign-in screen (or the local workspace the user chose from it) or the signed-in workspace. It disposes
// a controller when a new one replaces it and when it goes itself.

#include "account/account_controller.h"
#include "root/root_services.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace dorvalink::root {

class ScreenSlot;

enum class GateScreen { loading, signIn, localWorkspace, workspace };

// The screen for a stage; `localView` counts only in the sign-in stages.
GateScreen gateScreenFor(account::AccountStage stage, bool localView);
// The loading screen's status (a Korean source text) for checking and restoring.
QString gateLoadingStatus(account::AccountStage stage);
// The signed-in workspace's inputs: the account as it stands now, and the controller's recovery flag as it
// stands whenever the workspace asks. The account's actions reach the page through the controller itself.
workspace::WorkspaceScreenInputs signedInWorkspaceInputs(const std::shared_ptr<account::AccountController>& controller);

class AuthGate : public QWidget {
    Q_OBJECT
public:
    AuthGate(std::shared_ptr<account::AccountController> controller, RootServices services,
             QWidget* parent = nullptr);
    ~AuthGate() override;

    const std::shared_ptr<account::AccountController>& controller() const { return m_controller; }
    // Replaces the controller (disposing the old one) and starts the new one; the same one changes nothing.
    void setController(std::shared_ptr<account::AccountController> controller);

    bool isLocalView() const { return m_localView; }
    void showLocalView();
    void leaveLocalView();

    GateScreen screen() const { return m_screen; }
    ScreenSlot* slot() const { return m_slot; }

private:
    void attach();
    void detach();
    void onAccountChanged();
    void refresh(bool rebuild);
    QWidget* makeScreen(GateScreen screen);

    RootServices m_services;
    std::shared_ptr<account::AccountController> m_controller;
    QMetaObject::Connection m_listener;
    ScreenSlot* m_slot = nullptr;
    GateScreen m_screen = GateScreen::loading;
    bool m_hasScreen = false;
    bool m_localView = false;
    std::optional<QString> m_workspaceUserId;
};

} // namespace dorvalink::root

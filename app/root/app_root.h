#pragma once

// The view below the app shell: starts the account services once, shows the waiting view while they
// start, the error card when they cannot (with local mode and, unless the build lacks its configuration,
// a retry), the local workspace in local mode, and otherwise the auth gate for the started controller.

#include "root/app_root_state.h"
#include "root/root_services.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <exception>
#include <memory>

namespace dorvalink::root {

class ScreenSlot;

enum class RootScreen { waiting, errorCard, localWorkspace, gate };

class AppRoot : public QWidget {
    Q_OBJECT
public:
    explicit AppRoot(RootServices services, QWidget* parent = nullptr);
    ~AppRoot() override;

    AppRootState& state() const { return *m_state; }
    RootScreen screen() const { return m_screen; }
    ScreenSlot* slot() const { return m_slot; }

private:
    struct Outcome {
        std::shared_ptr<account::AccountController> controller;
        std::exception_ptr error;
        bool settled() const { return controller || error; }
    };

    void sync();
    void follow(int serial, account::AccountServicesStart start);
    QCoro::Task<void> awaitStart(int serial, account::AccountServicesStart start);
    void show(RootScreen screen, QWidget* widget);
    QWidget* settingsMenus() const;

    RootServices m_services;
    AppRootState* m_state = nullptr;
    ScreenSlot* m_slot = nullptr;
    RootScreen m_screen = RootScreen::waiting;
    bool m_hasScreen = false;
    int m_followed = 0;
    Outcome m_outcome;
};

} // namespace dorvalink::root

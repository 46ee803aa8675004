#pragma once

// The top bar at the end of the preview panel's header (or of the library overlay's while it is open):
// undo and redo, the account button and the settings button with its menu. A view over the history
// controller, the release check and its inputs: the history buttons follow the history's notifications,
// the badge the release flag, the rest the screen's other changes and the app settings.

#include "workspace/models/change_follower.h"
#include "workspace/screen/settings_menu.h"
#include "workspace/services/workspace_screen_inputs.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace dorvalink::workspace {

class ReleaseCheckController;
class WorkspaceHistoryController;

struct WorkspaceTopBarInputs {
    // The signed-in user as the account button shows it; none while signed out.
    std::function<std::optional<SignedInUser>()> account;
    // The account button: sign-in while signed out, else the account dialog.
    std::function<void()> openAccount;
    // Calls `resync` after each change of the screen's busy states that hold an undo step back or an entry
    // of the menu (an export, quitting, the stored recipes, the folder panel, a backup), while `receiver` lives.
    ChangeFollower followBusyStates;
    SettingsMenuInputs menu;
};

class WorkspaceTopBar : public QWidget {
    Q_OBJECT
public:
    WorkspaceTopBar(WorkspaceHistoryController& history, const ReleaseCheckController& releaseCheck,
                    WorkspaceTopBarInputs inputs, QWidget* parent = nullptr);

    SettingsMenu* settingsMenu() const { return m_menu; }
    void sync();

private:
    QToolButton* buildHistoryButton(bool redo);
    void buildAccountButton();
    void buildSettingsButton();
    void toggleSettingsMenu();
    void followHistory();
    void followSettingsServices();
    void syncHistoryButtons();
    void syncBusyStates();
    void syncAccountButton();

    WorkspaceHistoryController& m_history;
    const ReleaseCheckController& m_releaseCheck;
    WorkspaceTopBarInputs m_inputs;
    QToolButton* m_undo = nullptr;
    QToolButton* m_redo = nullptr;
    QToolButton* m_account = nullptr;
    QToolButton* m_settings = nullptr;
    QLabel* m_updateBadge = nullptr;
    SettingsMenu* m_menu = nullptr;
};

} // namespace dorvalink::workspace

#pragma once

// The top bar at the end of the preview panel's header (or of the library overlay's while it is open):
// undo and redo, the account button and the settings button with its menu. A view over the screen state
// and the app settings: it resyncs on every change of either and only starts the state's operations.

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace dorvalink::workspace {

class SettingsMenu;
class WorkspaceScreenState;

class WorkspaceTopBar : public QWidget {
    Q_OBJECT
public:
    WorkspaceTopBar(WorkspaceScreenState& state, QWidget* parent = nullptr);

    SettingsMenu* settingsMenu() const { return m_menu; }
    void sync();

private:
    QToolButton* buildHistoryButton(bool redo);
    void buildAccountButton();
    void buildSettingsButton();
    void toggleSettingsMenu();
    void followSettingsServices();

    WorkspaceScreenState& m_state;
    QToolButton* m_undo = nullptr;
    QToolButton* m_redo = nullptr;
    QToolButton* m_account = nullptr;
    QToolButton* m_settings = nullptr;
    QLabel* m_updateBadge = nullptr;
    SettingsMenu* m_menu = nullptr;
};

} // namespace dorvalink::workspace

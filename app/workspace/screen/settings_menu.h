#pragma once

// The settings button's drop-down menu: help, account, output folder, backup, the tooltip switch, the
// language and theme submenus and the app information entry. It shows the state and the app settings as
// they are whenever it is synced, and only starts the state's operations.

#include <QMenu>

#include <functional>

class QAction;

namespace dorvalink::workspace {

class WorkspaceScreenState;

class SettingsMenu : public QMenu {
    Q_OBJECT
public:
    SettingsMenu(WorkspaceScreenState& state, QWidget* parent = nullptr);

    // Texts, enabled states and check marks from the state and the installed settings services.
    void sync();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAction* addEntry(const QString& key, const QString& icon, std::function<void()> onTriggered);
    void buildLanguageMenu();
    void buildThemeMenu();

    WorkspaceScreenState& m_state;
    QAction* m_help = nullptr;
    QAction* m_account = nullptr;
    QAction* m_outputFolder = nullptr;
    QAction* m_backup = nullptr;
    QAction* m_tooltips = nullptr;
    QMenu* m_languageMenu = nullptr;
    QMenu* m_themeMenu = nullptr;
    QAction* m_darkMode = nullptr;
    QAction* m_version = nullptr;
};

} // namespace dorvalink::workspace

#pragma once

// The settings button's drop-down menu: help, account, output folder, backup, the tooltip switch, the
// language and theme submenus and the app information entry. It shows what its inputs and the app settings
// say whenever it is synced, and only starts the actions its inputs give.

#include "localization/theme_mode_controller.h"

#include <QLocale>
#include <QMenu>

#include <functional>

class QAction;

namespace dorvalink::workspace {

class ReleaseCheckController;

// What the menu reads of the screen and the actions its entries start.
struct SettingsMenuInputs {
    std::function<bool()> isSignedIn;
    // When each entry can act now.
    std::function<bool()> canChooseOutputFolder;
    std::function<bool()> canOpenBackupMenu;
    std::function<bool()> canOpenAppInformation;
    std::function<void()> openHelp;
    std::function<void()> openAccount;
    std::function<void()> chooseOutputFolder;
    std::function<void()> openBackupMenu;
    std::function<void()> openAppInformation;
    // The app settings, stored in the preferences.
    std::function<void()> toggleTooltips;
    std::function<void(const QLocale& locale)> chooseLanguage;
    std::function<void(shell::ThemeMode mode)> chooseThemeMode;
};

class SettingsMenu : public QMenu {
    Q_OBJECT
public:
    SettingsMenu(const ReleaseCheckController& releaseCheck, SettingsMenuInputs inputs, QWidget* parent = nullptr);

    // Texts, enabled states and check marks from the inputs and the installed settings services.
    void sync();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAction* addEntry(const QString& key, const QString& icon, std::function<void()> onTriggered);
    void buildLanguageMenu();
    void buildThemeMenu();

    const ReleaseCheckController& m_releaseCheck;
    SettingsMenuInputs m_inputs;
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

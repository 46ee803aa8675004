#pragma once

// The theme and language menus of the start-up and sign-in screens' top-right corner. Each shows nothing
// while its settings service is not installed. Both follow a change made anywhere else (the main window's
// menu) and read in the current language.

#include "platform/preferences_store.h"

#include <QWidget>

#include <memory>

class QMenu;
class QToolButton;

namespace dorvalink::shell {

// The theme menu: System, Light and Dark, with the check mark on Dark, the mode always in force.
class ThemeModeMenu : public QWidget {
    Q_OBJECT
public:
    explicit ThemeModeMenu(std::shared_ptr<platform::PreferencesStore> store, QWidget* parent = nullptr);
    QMenu* menu() const { return m_menu; }
    void retranslate();

private:
    std::shared_ptr<platform::PreferencesStore> m_store;
    QToolButton* m_button = nullptr;
    QMenu* m_menu = nullptr;
};

// The language menu: a button with the current language's name, a menu of the five languages.
class LanguageMenu : public QWidget {
    Q_OBJECT
public:
    explicit LanguageMenu(std::shared_ptr<platform::PreferencesStore> store, QWidget* parent = nullptr);
    QMenu* menu() const { return m_menu; }
    void retranslate();

private:
    void choose(const QString& tag);

    std::shared_ptr<platform::PreferencesStore> m_store;
    QToolButton* m_button = nullptr;
    QMenu* m_menu = nullptr;
};

// The row of both menus (key "shell-settings-menus").
QWidget* buildShellSettingsMenus(std::shared_ptr<platform::PreferencesStore> store, QWidget* parent = nullptr);

} // namespace dorvalink::shell

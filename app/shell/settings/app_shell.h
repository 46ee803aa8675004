#pragma once

// The outermost view of the main window. It owns the three app settings every screen reads (UI language,
// theme mode, tooltips), loads them at start and installs them for the whole app, and shows in turn: a
// spinner until they are loaded, the language question on a first run, then the root view, built only
// then, inside the host of the introduction video. It is the host's one entry to the settings: the host
// builds it around its root.

#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "localization/theme_mode_controller.h"
#include "localization/tooltip_settings.h"
#include "platform/network_access.h"
#include "platform/preferences_store.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QStackedLayout;

namespace dorvalink::shell {

class AppShell : public QWidget {
    Q_OBJECT
public:
    using RootBuilder = std::function<QWidget*(QWidget* parent)>;

    // Starts loading the settings at once; `buildRoot` runs once they are in and the language is known.
    // `makeNetwork` serves the in-app guide's downloads.
    AppShell(RootBuilder buildRoot, std::shared_ptr<platform::PreferencesStore> store,
             platform::NetworkAccessFactory makeNetwork = platform::makeSystemNetworkAccess, QWidget* parent = nullptr);
    ~AppShell() override;

    bool isLoaded() const { return m_loaded; }
    LocaleController& localeController() { return *m_locale; }
    ThemeModeController& themeModeController() { return *m_theme; }
    TooltipSettings& tooltipSettings() { return *m_tooltips; }
    // The root view, inside the introduction's host, once it has been built.
    QWidget* root() const { return m_root; }

Q_SIGNALS:
    // The settings are in (the language question, if any, shows next).
    void loaded();
    // The root view has been built and shown.
    void rootShown(QWidget* root);

private:
    void onLoaded();
    void showCurrentPage();

    RootBuilder m_buildRoot;
    std::shared_ptr<platform::PreferencesStore> m_store;
    platform::NetworkAccessFactory m_makeNetwork;
    QPointer<LocaleController> m_locale;
    QPointer<ThemeModeController> m_theme;
    QPointer<TooltipSettings> m_tooltips;
    std::unique_ptr<ScopedSettingsService<LocaleController>> m_localeScope;
    std::unique_ptr<ScopedSettingsService<ThemeModeController>> m_themeScope;
    std::unique_ptr<ScopedSettingsService<TooltipSettings>> m_tooltipScope;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_loadingPage = nullptr;
    QPointer<QWidget> m_languagePage;
    QPointer<QWidget> m_root;
    bool m_loaded = false;
};

} // namespace dorvalink::shell

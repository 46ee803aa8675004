#pragma once

// Changing the three app settings (UI language, theme mode, tooltips) and storing them. Every screen that
// offers one of them (the language choice of a first run, the shell's corner menus, the main window's
// settings menu) goes through these, so they store and announce a change the same way.

#include "localization/theme_mode_controller.h"
#include "platform/preferences_store.h"

#include <QCoro/QCoroTask>
#include <QLatin1String>
#include <QLocale>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace dorvalink::shell {

class LocaleController;
class TooltipSettings;

inline constexpr QLatin1String kThemeModePreferenceKey{"app.theme_mode"};
inline constexpr QLatin1String kTooltipsPreferenceKey{"app.tooltips_enabled"};

// The three services the app shell owns and every screen reads.
struct AppSettingsServices {
    QPointer<LocaleController> locale;
    QPointer<ThemeModeController> theme;
    QPointer<TooltipSettings> tooltips;
};

// The start-up load, once: the tutorial flags' migration (a failure is ignored), then the stored language
// (a first run, without a language and without any workspace preference, is to be asked), theme mode and
// tooltip switch. A stored value that is unknown or of the wrong kind leaves that setting as it is (Korean,
// the stored mode, tooltips on). Never fails.
QCoro::Task<void> loadAppSettings(AppSettingsServices services, std::shared_ptr<platform::PreferencesStore> store);

// The message of a language choice that could not be stored.
QString languageNotSavedMessage();

// "system", "light" or "dark", as stored; and back (exact names only).
QString themeModeName(ThemeMode mode);
std::optional<ThemeMode> themeModeFromName(const QString& name);

// Chooses a UI language: stores its tag and, on a first run, seeds the sample library in that language;
// only then does the controller take the language and announce it, and the first-run question end. A
// locale outside the five UI languages does nothing. Raises StateError (languageNotSavedMessage) when the
// store refuses the tag, and the seeding's error when that fails; the controller is unchanged either way.
QCoro::Task<void> setAppLocale(QPointer<LocaleController> controller, QLocale locale,
                               std::shared_ptr<platform::PreferencesStore> store);

// Takes the mode (the app keeps drawing its dark theme) and writes it; a refused write is not reported,
// the choice holds until the app quits.
QCoro::Task<void> setThemeMode(QPointer<ThemeModeController> controller, ThemeMode mode,
                               std::shared_ptr<platform::PreferencesStore> store);

// Switches tooltips on or off, closing a tooltip that is showing, and writes the choice; a refused write
// is not reported.
QCoro::Task<void> setTooltipsEnabled(QPointer<TooltipSettings> settings, bool enabled,
                                     std::shared_ptr<platform::PreferencesStore> store);

} // namespace dorvalink::shell

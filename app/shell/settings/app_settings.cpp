/*
 * Three settings travel between the preferences store and their controllers. The start-up load
 * fills the controllers one by one, each behind its own guard, so one failure does not stop the
 * rest. A language change is written first and reaches the controller only on success, while theme
 * and tooltips change the controller first and write afterwards. The coroutines hold controllers
 * by QPointer, because one may be destroyed during a wait, and share ownership of the store so
 * that it outlives them.
 */
#include "shell/settings/app_settings.h"

#include "common/errors.h"
#include "data/contact_library_storage.h"
#include "data/workspace_preferences.h"
#include "shell/help/tutorial_flags.h"
#include "localization/language_tags.h"
#include "localization/locale_controller.h"
#include "localization/tooltip_settings.h"

#include <QToolTip>

namespace dorvalink::shell {

namespace {

void loadLocaleSetting(LocaleController& controller, const platform::PreferencesStore& store)
{
    // The question is asked only when both the tag and the workspace preferences are absent. A tag
    // that is present but not usable still counts as a choice made: no question, and the
    // controller keeps its locale.
    const bool tagStored = store.containsKey(QString(kAppLocalePreferenceKey));
    controller.setNeedsLanguageChoice(!tagStored && !data::hasWorkspacePreferences(store));
    const std::optional<QString> tag = store.settingString(QString(kAppLocalePreferenceKey));
    if (!tag)
        return;
    if (const std::optional<QLocale> locale = localeFromTag(*tag))
        controller.setLocale(*locale);
}

void loadThemeModeSetting(ThemeModeController& controller, const platform::PreferencesStore& store)
{
    const std::optional<QString> name = store.settingString(QString(kThemeModePreferenceKey));
    // A missing name and an unknown one both end as no mode, which leaves the controller
    // untouched.
    if (const std::optional<ThemeMode> mode = name ? themeModeFromName(*name) : std::nullopt)
        controller.setThemeMode(*mode);
}

void loadTooltipSetting(TooltipSettings& settings, const platform::PreferencesStore& store)
{
    // Unlike the two loads above, a missing value is not skipped: it sets tooltips on.
    settings.setEnabled(store.settingBool(QString(kTooltipsPreferenceKey)).value_or(true));
}

} // namespace

QCoro::Task<void> loadAppSettings(AppSettingsServices services, std::shared_ptr<platform::PreferencesStore> store)
{
    try {
        QCoro::Task<void> migration = migrateTutorialFlags(store);
        co_await std::move(migration);
    } catch (...) {
        // The introduction may show once more; nothing else depends on the flags.
    }
    // A setting that cannot be read keeps its default: the shell must always get past its spinner.
    const auto guarded = [](auto load) {
        try {
            load();
        } catch (...) {
        }
    };
    // The pointers are tested after the migration's wait, during which a controller may have gone.
    // The loads themselves do not suspend.
    if (services.locale)
        guarded([&] { loadLocaleSetting(*services.locale, *store); });
    if (services.theme)
        guarded([&] { loadThemeModeSetting(*services.theme, *store); });
    if (services.tooltips)
        guarded([&] { loadTooltipSetting(*services.tooltips, *store); });
}

QString languageNotSavedMessage()
{
    return QStringLiteral("선택한 언어를 저장하지 못했습니다.");
}

QString themeModeName(ThemeMode mode)
{
    // These strings are the stored format; renaming one would make values already saved unknown to
    // themeModeFromName.
    switch (mode) {
    case ThemeMode::System:
        return QStringLiteral("system");
    case ThemeMode::Light:
        return QStringLiteral("light");
    case ThemeMode::Dark:
        break;
    }
    return QStringLiteral("dark");
}

std::optional<ThemeMode> themeModeFromName(const QString& name)
{
    // Comparing against themeModeName keeps both directions in step, and the match is
    // case-sensitive: "Dark" gives nothing. A new mode has to join this list to be read back.
    for (const ThemeMode mode : {ThemeMode::System, ThemeMode::Light, ThemeMode::Dark}) {
        if (name == themeModeName(mode))
            return mode;
    }
    return std::nullopt;
}

QCoro::Task<void> setAppLocale(QPointer<LocaleController> controller, QLocale locale,
                               std::shared_ptr<platform::PreferencesStore> store)
{
    // Going through the tag yields the same locale that the start-up load would build from the
    // stored value, and ends the call for a locale without a recognised tag.
    const std::optional<QLocale> normalised = localeFromTag(localeTag(locale));
    if (!normalised || !controller)
        co_return;
    const QString tag = localeTag(*normalised);
    // Read before the first wait, after which the controller may no longer exist.
    const bool firstRun = controller->needsLanguageChoice();
    QCoro::Task<bool> write = store->setString(QString(kAppLocalePreferenceKey), tag);
    const bool stored = co_await std::move(write);
    if (!stored)
        throw StateError(languageNotSavedMessage());
    // Run for its effect on the store; the returned JSON is dropped.
    if (firstRun) {
        QCoro::Task<QString> seeding = data::loadContactLibraryJson(store, tag);
        co_await std::move(seeding);
    }
    // Checked again because the waits above may have outlasted the controller.
    if (!controller)
        co_return;
    // The locale goes in before the question ends, because AppShell answers that change by
    // building the root view, which should start in the chosen language.
    controller->setLocale(*normalised);
    controller->setNeedsLanguageChoice(false);
}

QCoro::Task<void> setThemeMode(QPointer<ThemeModeController> controller, ThemeMode mode,
                               std::shared_ptr<platform::PreferencesStore> store)
{
    if (controller)
        controller->setThemeMode(mode);
    QCoro::Task<bool> write = store->setString(QString(kThemeModePreferenceKey), themeModeName(mode));
    co_await std::move(write);
}

QCoro::Task<void> setTooltipsEnabled(QPointer<TooltipSettings> settings, bool enabled,
                                     std::shared_ptr<platform::PreferencesStore> store)
{
    // Runs for both directions of the switch, and before the wait, so an open tooltip closes
    // without waiting for the write.
    QToolTip::hideText();
    if (settings)
        settings->setEnabled(enabled);
    QCoro::Task<bool> write = store->setBool(QString(kTooltipsPreferenceKey), enabled);
    co_await std::move(write);
}

} // namespace dorvalink::shell

/*
 * Checks how settings services are found through their scopes and when they signal a change. A
 * lookup gives the installed object's address, and null before installation, after the scope ends
 * or once the service is destroyed. The installed pointer outlives a single test, so a test that
 * installs a service also takes it out again.
 */
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "localization/theme_mode_controller.h"
#include "localization/tooltip_settings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace dorvalink::shell {
namespace {

TEST(SettingsScopes, LookupsFindOnlyWhatIsInstalled)
{
    EXPECT_EQ(localeControllerOf(), nullptr);
    EXPECT_EQ(themeModeControllerOf(), nullptr);
    EXPECT_EQ(tooltipSettingsOf(), nullptr);

    LocaleController locale;
    TooltipSettings tooltips;
    {
        // Declared after the services, the scopes are destroyed first, so the null lookups below
        // happen while both services still exist.
        ScopedSettingsService<LocaleController> localeScope(&locale);
        ScopedSettingsService<TooltipSettings> tooltipScope(&tooltips);
        EXPECT_EQ(localeControllerOf(), &locale);
        EXPECT_EQ(tooltipSettingsOf(), &tooltips);
        EXPECT_EQ(themeModeControllerOf(), nullptr);
    }
    EXPECT_EQ(localeControllerOf(), nullptr);
    EXPECT_EQ(tooltipSettingsOf(), nullptr);
}

TEST(SettingsScopes, ADestroyedServiceIsNoLongerFound)
{
    auto theme = std::make_unique<ThemeModeController>();
    // Installed by hand, so the null lookup can only come from the destruction and not from a
    // scope ending.
    ThemeModeScope::install(theme.get());
    theme.reset();
    EXPECT_EQ(themeModeControllerOf(), nullptr);
    ThemeModeScope::clear();
}

TEST(SettingsScopes, ServicesStartWithTheirDefaultsAndNotifyOnlyRealChanges)
{
    LocaleController locale;
    ThemeModeController theme;
    TooltipSettings tooltips;
    EXPECT_EQ(locale.locale(), QLocale(QLocale::Korean));
    EXPECT_FALSE(locale.needsLanguageChoice());
    EXPECT_EQ(theme.themeMode(), ThemeMode::Dark);
    EXPECT_TRUE(tooltips.enabled());

    QSignalSpy localeSpy(&locale, &LocaleController::localeChanged);
    QSignalSpy tooltipSpy(&tooltips, &TooltipSettings::enabledChanged);
    QSignalSpy themeSpy(&theme, &ThemeModeController::themeModeChanged);

    // Each service first gets the value it already has, then a new one; a count of 1 shows that
    // the first call stayed silent.
    locale.setLocale(QLocale(QLocale::Korean));
    locale.setLocale(QLocale(QLocale::Japanese));
    tooltips.setEnabled(true);
    tooltips.setEnabled(false);
    theme.setThemeMode(ThemeMode::Dark);
    theme.setThemeMode(ThemeMode::Light);

    ASSERT_EQ(localeSpy.count(), 1);
    EXPECT_EQ(localeSpy.at(0).at(0).value<QLocale>(), QLocale(QLocale::Japanese));
    ASSERT_EQ(tooltipSpy.count(), 1);
    EXPECT_FALSE(tooltipSpy.at(0).at(0).toBool());
    EXPECT_EQ(themeSpy.count(), 1);
}

} // namespace
} // namespace dorvalink::shell

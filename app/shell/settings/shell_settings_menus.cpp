/*
 * Builds two small menu buttons, one for the theme and one for the language, and puts them side by
 * side in a row. Each menu looks up its controller when built; without one it hides itself and
 * creates neither popup nor button, so menu() returns null. Texts and the language check mark are
 * set in retranslate(), which runs once at the end of construction and again through
 * followUiLanguage. A pick goes to setThemeMode or setAppLocale together with the preferences
 * store that both menus share.
 */
#include "shell/settings/shell_settings_menus.h"

#include "export/describe_error.h"
#include "localization/app_localizations.h"
#include "localization/inline_texts.h"
#include "localization/korean_translation.h"
#include "localization/language_tags.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "localization/ui_language_follower.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/app_tooltip.h"
#include "shell/kit/message_dialog.h"
#include "shell/kit/popup_menu.h"
#include "shell/kit/text_size.h"
#include "shell/settings/app_settings.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace dorvalink::shell {

namespace {

constexpr int kMenuTextSize = 13;

// Dark leaves the switch by break and meets the final return, so a value outside the three modes
// also yields a label instead of running off the end.
QString themeModeLabel(const AppLocalizations& texts, ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::System:
        return texts.systemThemeLabel();
    case ThemeMode::Light:
        return texts.lightModeLabel();
    case ThemeMode::Dark:
        break;
    }
    return texts.darkModeLabel();
}

QString themeModeIcon(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::System:
        return QStringLiteral("brightness_auto");
    case ThemeMode::Light:
        return QStringLiteral("light_mode");
    case ThemeMode::Dark:
        break;
    }
    return QStringLiteral("dark_mode");
}

// The parent owns the menu, and the key becomes its object name.
QMenu* makeMenu(const QString& key, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(key);
    setTextSize(menu, kMenuTextSize);
    return menu;
}

} // namespace

ThemeModeMenu::ThemeModeMenu(std::shared_ptr<platform::PreferencesStore> store, QWidget* parent)
    : QWidget(parent), m_store(std::move(store))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (!themeModeControllerOf()) {
        // An explicitly hidden child stays hidden when its parent is shown, and its layout gives
        // it no room.
        hide();
        return;
    }
    m_menu = makeMenu(QStringLiteral("app-theme-menu-popup"), this);
    // An action group is exclusive by default: checking one entry unchecks the others.
    auto* group = new QActionGroup(m_menu);
    for (const ThemeMode mode : {ThemeMode::System, ThemeMode::Light, ThemeMode::Dark}) {
        // Created without text; retranslate() fills the label in.
        QAction* entry = m_menu->addAction(makeAppIcon(themeModeIcon(mode), themeColorsOf(this).onSurface), QString());
        entry->setObjectName(QStringLiteral("app-theme-") + themeModeName(mode));
        entry->setCheckable(true);
        // Dark is the mode the app shows, whatever is stored.
        entry->setChecked(mode == ThemeMode::Dark);
        group->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, mode] {
            // By the time triggered arrives, the exclusive group has already checked the clicked
            // entry. The mark is put back on the last entry, which must therefore remain Dark.
            // setChecked() does not emit triggered, so this does not call itself again.
            if (mode != ThemeMode::Dark)
                m_menu->actions().last()->setChecked(true);
            // The mode picked is passed on, even though the mark stays on Dark.
            setThemeMode(themeModeControllerOf(), mode, m_store);
        });
    }
    IconButtonOptions options;
    options.automationKey = QStringLiteral("app-theme-menu");
    options.iconSize = 18;
    // The lambda reads m_button through this at click time; at this point the member is still
    // null, as it is assigned only when the call returns.
    m_button = appIconButton(QStringLiteral("dark_mode"),
                             [this] { togglePopupMenu(m_menu, m_button, MenuAlignment::right); }, options, this);
    row->addWidget(m_button);
    followUiLanguage(this, [this] { retranslate(); });
    retranslate();
}

void ThemeModeMenu::retranslate()
{
    if (!m_menu)
        return;
    const AppLocalizations texts = appLocalizationsOf();
    const QList<QAction*> entries = m_menu->actions();
    // Must keep the order in which the constructor adds the entries, since the two are matched by
    // index: entry 2 gets modes[2], Dark.
    const ThemeMode modes[] = {ThemeMode::System, ThemeMode::Light, ThemeMode::Dark};
    for (int i = 0; i < entries.size(); ++i)
        entries[i]->setText(themeModeLabel(texts, modes[i]));
    appTooltip(m_button, texts.themeLabel() + QStringLiteral(": ") + texts.darkModeLabel());
}

LanguageMenu::LanguageMenu(std::shared_ptr<platform::PreferencesStore> store, QWidget* parent)
    : QWidget(parent), m_store(std::move(store))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Everything below needs the controller, and retranslate() returns early while m_menu is null.
    if (!localeControllerOf()) {
        hide();
        return;
    }
    m_menu = makeMenu(QStringLiteral("app-language-menu-popup"), this);
    auto* group = new QActionGroup(m_menu);
    for (const QString& tag : supportedUiLanguageTags()) {
        QAction* entry = m_menu->addAction(languageDisplayName(tag));
        entry->setObjectName(QStringLiteral("app-language-") + tag);
        // retranslate() compares this tag with the current locale's to place the check mark.
        entry->setData(tag);
        entry->setCheckable(true);
        group->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, tag] { choose(tag); });
    }
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("app-language-menu"));
    m_button->setAutoRaise(true);
    m_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_button->setIcon(makeAppIcon(QStringLiteral("language"), themeColorsOf(this).onSurface));
    m_button->setIconSize(QSize(18, 18));
    // Keeps the icon to the left of the name even where the surrounding layout runs right to left.
    m_button->setLayoutDirection(Qt::LeftToRight);
    setTextSize(m_button, kMenuTextSize);
    connect(m_button, &QToolButton::clicked, this, [this] { togglePopupMenu(m_menu, m_button, MenuAlignment::right); });
    row->addWidget(m_button);
    followUiLanguage(this, [this] { retranslate(); });
    retranslate();
}

void LanguageMenu::retranslate()
{
    const LocaleController* controller = localeControllerOf();
    // The controller is looked up afresh on each call, so its absence after construction is
    // handled here too.
    if (!m_menu || !controller)
        return;
    const QString current = localeTag(controller->locale());
    for (QAction* entry : m_menu->actions())
        entry->setChecked(entry->data().toString() == current);
    // The small triangle is part of the text because the popup is opened by togglePopupMenu and is
    // not attached to the tool button.
    m_button->setText(languageDisplayName(current) + QStringLiteral("  \u25BE"));
    appTooltip(m_button, appLocalizationsOf().languageLabel());
}

void LanguageMenu::choose(const QString& tag)
{
    const std::optional<QLocale> locale = localeFromTag(tag);
    if (!locale)
        return;
    // Qt has already checked the clicked entry. If A is in use and B is clicked, this moves the
    // mark back from B to A; B gets it when a language change calls retranslate() again.
    retranslate(); // the check mark moves only once the choice is stored
    // State travels as parameters because they are kept in the coroutine's frame, unlike the
    // captures of this temporary lambda. The QPointer turns null if the menu is destroyed during
    // the wait.
    [](QPointer<LanguageMenu> menu, QLocale locale, std::shared_ptr<platform::PreferencesStore> store)
        -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            QCoro::Task<void> chosen = setAppLocale(localeControllerOf(), locale, store);
            co_await std::move(chosen);
        } catch (...) {
            failure = std::current_exception();
        }
        // Success needs no work here, and without the menu there is no widget to show the message
        // over.
        if (!failure || !menu)
            co_return;
        QCoro::Task<void> shown = showMessageDialog(menu, translateForState(exporting::describeError(failure)));
        co_await std::move(shown);
    }(this, *locale, m_store);
}

QWidget* buildShellSettingsMenus(std::shared_ptr<platform::PreferencesStore> store, QWidget* parent)
{
    auto* menus = new QWidget(parent);
    menus->setObjectName(QStringLiteral("shell-settings-menus"));
    auto* row = new QHBoxLayout(menus);
    // Kept clear of the window's edges in whichever corner it sits.
    row->setContentsMargins(0, 12, 16, 0);
    row->setSpacing(4);
    // The store is copied for the first menu and moved into the second; swapping these steps would
    // leave the first one with an empty pointer.
    row->addWidget(new ThemeModeMenu(store, menus));
    row->addWidget(new LanguageMenu(std::move(store), menus));
    return menus;
}

} // namespace dorvalink::shell

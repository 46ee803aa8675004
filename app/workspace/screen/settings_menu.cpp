/*
 * Builds the menu's actions once, most of them without a text, and leaves texts, enabled states
 * and check marks to one sync method. That method runs at the end of construction, whenever the
 * menu is about to show and after an entry that changes a setting is triggered. Triggered entries
 * only call the functions in m_inputs; the resulting state is then read back from the inputs and
 * the installed settings services, which may be absent. The update flag travels to the paint code
 * as a dynamic property of the version entry.
 */
#include "workspace/screen/settings_menu.h"

#include "localization/app_localizations.h"
#include "localization/inline_texts.h"
#include "localization/language_tags.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "localization/tooltip_settings.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/text_size.h"
#include "workspace/control/release_check_controller.h"
#include "workspace/services/workspace_screen_inputs.h"

#include <QAction>
#include <QActionGroup>
#include <QPainter>

namespace dorvalink::workspace {

namespace {

constexpr int kMenuIconSide = 18;
constexpr int kMenuTextSize = 13;

QString currentTag()
{
    return shell::localeTag(shell::currentUiLocale());
}

// The entry's leading icon in the menu's text colour.
QIcon entryIcon(const QWidget* menu, const QString& name)
{
    return shell::makeAppIcon(name, shell::themeColorsOf(menu).onSurface);
}

} // namespace

// The constructor already runs sync(), so isSignedIn and the three "can" functions must be set by
// now: calling an empty std::function throws. The release check is held by reference and has to
// outlive the menu.
SettingsMenu::SettingsMenu(const ReleaseCheckController& releaseCheck, SettingsMenuInputs inputs, QWidget* parent)
    : QMenu(parent), m_releaseCheck(releaseCheck), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("workspace-settings-menu"));
    shell::setTextSize(this, kMenuTextSize);
    m_help = addEntry(QStringLiteral("tutorial-help"), QStringLiteral("help_outline"), [this] { m_inputs.openHelp(); });
    m_account = addEntry(QStringLiteral("workspace-account-entry"), QStringLiteral("account_circle_outlined"),
                         [this] { m_inputs.openAccount(); });
    m_outputFolder = addEntry(QStringLiteral("workspace-output-folder-entry"), QStringLiteral("folder_outlined"),
                              [this] { m_inputs.chooseOutputFolder(); });
    m_backup = addEntry(QStringLiteral("workspace-backup-settings"), QStringLiteral("settings_backup_restore"),
                        [this] { m_inputs.openBackupMenu(); });
    m_tooltips = addEntry(QStringLiteral("app-tooltip-toggle"), QString(), [this] {
        m_inputs.toggleTooltips();
        sync(); // a checkable entry flips its own mark; it shows the setting
    });
    m_tooltips->setCheckable(true);
    buildLanguageMenu();
    buildThemeMenu();
    addSeparator();
    m_version = addEntry(QStringLiteral("workspace-version-button"), QStringLiteral("info_outline"),
                         [this] { m_inputs.openAppInformation(); });
    // Sign-in, language or permissions can change while the menu is closed, so everything is read
    // again before each showing.
    connect(this, &QMenu::aboutToShow, this, &SettingsMenu::sync);
    sync();
}

// The text stays empty here because sync() sets it in the current language; a new entry therefore
// needs its own line there. An empty icon name gives an entry without an icon.
QAction* SettingsMenu::addEntry(const QString& key, const QString& icon, std::function<void()> onTriggered)
{
    QAction* action = addAction(QString());
    action->setObjectName(key);
    if (!icon.isEmpty())
        action->setIcon(entryIcon(this, icon));
    // With the menu as context the connection ends when the menu is destroyed, so a handler's
    // captured `this` is not used after that.
    connect(action, &QAction::triggered, this, std::move(onTriggered));
    return action;
}

void SettingsMenu::buildLanguageMenu()
{
    m_languageMenu = addMenu(entryIcon(this, QStringLiteral("language")), QString());
    m_languageMenu->setObjectName(QStringLiteral("app-language-menu"));
    // The submenu and the action that opens it are separate objects; both carry the name, so a
    // search for either type finds it.
    m_languageMenu->menuAction()->setObjectName(QStringLiteral("app-language-menu"));
    shell::setTextSize(m_languageMenu, kMenuTextSize);
    // An action group is exclusive by default, so checking one language clears the mark of the one
    // before.
    auto* group = new QActionGroup(m_languageMenu);
    for (const QString& tag : shell::supportedUiLanguageTags()) {
        QAction* entry = m_languageMenu->addAction(shell::languageDisplayName(tag));
        entry->setObjectName(QStringLiteral("app-language-") + tag);
        // sync() compares this tag, not the displayed name, with the tag of the current locale.
        entry->setData(tag);
        entry->setCheckable(true);
        group->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, tag] {
            // A tag that yields no locale leaves the setting alone. Qt has already checked the
            // clicked entry by then, and sync() brings the marks back in line with the locale
            // controller.
            if (const std::optional<QLocale> locale = shell::localeFromTag(tag))
                m_inputs.chooseLanguage(*locale);
            sync(); // the mark moves once the language is stored and announced
        });
    }
}

void SettingsMenu::buildThemeMenu()
{
    m_themeMenu = addMenu(QString());
    m_themeMenu->setObjectName(QStringLiteral("app-theme-menu"));
    m_themeMenu->menuAction()->setObjectName(QStringLiteral("app-theme-menu"));
    shell::setTextSize(m_themeMenu, kMenuTextSize);
    m_darkMode = m_themeMenu->addAction(QString());
    m_darkMode->setObjectName(QStringLiteral("app-theme-dark"));
    m_darkMode->setCheckable(true);
    connect(m_darkMode, &QAction::triggered, this, [this] {
        m_inputs.chooseThemeMode(shell::ThemeMode::Dark);
        // A click flips the checkable entry, so a second click would clear its mark; sync() sets
        // it again from whether a theme controller is installed.
        sync();
    });
}

// Uses each entry without a null check, so the constructor calls it only after all of them are
// built. It keeps nothing between calls and may be repeated freely.
void SettingsMenu::sync()
{
    const shell::AppLocalizations texts = shell::appLocalizationsOf();
    const QString tag = currentTag();
    const bool signedIn = m_inputs.isSignedIn();

    m_help->setText(shell::helpVideoLabel(tag, QStringLiteral("help")));
    m_account->setText(signedIn ? texts.viewAccountInformationButton() : texts.signInButton());
    m_outputFolder->setText(texts.outputFolderLabel());
    m_outputFolder->setEnabled(m_inputs.canChooseOutputFolder());
    m_backup->setText(texts.backupAndRestoreTitle());
    m_backup->setEnabled(m_inputs.canOpenBackupMenu());

    const shell::TooltipSettings* tooltips = shell::tooltipSettingsOf();
    m_tooltips->setText(shell::tooltipToggleLabel(tag));
    // Without installed tooltip settings the entry shows as checked.
    m_tooltips->setChecked(!tooltips || tooltips->enabled());

    // Without a locale controller the languages stay listed, but disabled and unchecked.
    const shell::LocaleController* locale = shell::localeControllerOf();
    m_languageMenu->setTitle(texts.languageLabel());
    for (QAction* entry : m_languageMenu->actions()) {
        entry->setEnabled(locale != nullptr);
        entry->setChecked(locale && entry->data().toString() == shell::localeTag(locale->locale()));
    }

    const bool hasThemeController = shell::themeModeControllerOf() != nullptr;
    m_themeMenu->setTitle(texts.appearanceLabel());
    m_themeMenu->setIcon(entryIcon(this, hasThemeController ? QStringLiteral("dark_mode")
                                                            : QStringLiteral("brightness_auto")));
    m_darkMode->setText(texts.darkModeLabel());
    m_darkMode->setEnabled(hasThemeController);
    m_darkMode->setChecked(hasThemeController);

    m_version->setText(texts.appInformationAndUpdatesTitle());
    m_version->setEnabled(m_inputs.canOpenAppInformation());
    m_version->setProperty("updateBadge", m_releaseCheck.hasAvailableRelease());
    // Changing a dynamic property does not repaint by itself; this makes the mark appear or vanish
    // on a menu that is already open.
    update();
}

void SettingsMenu::paintEvent(QPaintEvent* event)
{
    // The menu paints itself first, so that the mark lies on top of the entry.
    QMenu::paintEvent(event);
    if (!m_version->property("updateBadge").toBool())
        return;
    // The "new" mark sits in the entry's free space after its text.
    const QRect entry = actionGeometry(m_version);
    // For an entry 200 wide starting at x = 0, right() is 199, so the mark starts at 199 - 6 - 18
    // = 175 and ends 6 pixels before the edge. Vertically it is centred on the entry.
    const QRectF area(entry.right() - 6 - kMenuIconSide, entry.center().y() - kMenuIconSide / 2.0, kMenuIconSide,
                      kMenuIconSide);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const shell::ThemeColors colours = shell::themeColorsOf(this);
    shell::paintAppIcon(painter, QStringLiteral("fiber_new"), area, colours.error, colours.surface);
}

} // namespace dorvalink::workspace

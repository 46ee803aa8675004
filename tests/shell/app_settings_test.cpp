// The three app settings: what a start loads from which stored values, how a language choice is stored
// before it is announced, the first run's language question and the corner menus.
#include "common/errors.h"
#include "data/contact_library_storage.h"
#include "data/workspace_preference_keys.h"
#include "localization/language_tags.h"
#include "platform/in_memory_preferences_store.h"
#include "shell/help/tutorial_flags.h"
#include "shell/settings/app_settings.h"
#include "shell/settings/app_shell.h"
#include "shell/settings/shell_settings_menus.h"
#include "support/routed_network_access.h"
#include "support/run_task.h"
#include "support/scripted_http_server.h"
#include "support/widget_helpers.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;
using platform::InMemoryPreferencesStore;
using platform::PreferenceValue;

namespace {

using StoredValues = QMap<QString, PreferenceValue>;

// Spelled out here instead of taken from a program header, so a change to the stored name makes
// the rows that rely on it fail.
const QString kLocaleKey = QStringLiteral("app.locale");

// A key that marks an installation as used.
StoredValues usedInstallation()
{
    // A stored contact library is the only sign of use here, and an empty one is enough. Compared
    // with an empty store, this one key turns the language question and the introduction off.
    return {{data::kContactLibraryKey, data::libraryStorageText({}, {})}};
}

// Takes the map by value and returns the changed copy, so calls can be chained on a temporary such
// as usedInstallation(). A key already in the map gets the new value.
StoredValues with(StoredValues values, const QString& key, PreferenceValue value)
{
    values.insert(key, std::move(value));
    return values;
}

// One set of the three settings objects, made afresh for each case so that no state passes between
// them. handles() gives out pointers to the members, so a Services object must outlive every task
// that was handed them.
struct Services {
    shell::LocaleController locale;
    shell::ThemeModeController theme;
    shell::TooltipSettings tooltips;
    shell::AppSettingsServices handles() { return {&locale, &theme, &tooltips}; }
};

} // namespace

TEST(AppSettings, LoadReadsTheStoredSettings)
{
    // One stored state and the four results expected after loading: the language tag, whether the
    // language question is due, the theme mode and the tooltip switch.
    struct Case {
        const char* name;
        StoredValues stored;
        const char* tag;
        bool asks;
        shell::ThemeMode theme;
        bool tooltips;
    };
    // What decides the question is whether a language key is present, not whether its value is
    // usable: "fr" and the boolean true both fall back to "ko" yet do not ask, while an empty
    // store falls back to "ko" and asks. For theme and tooltips, a value of the wrong kind gives
    // the same result as no value: qint64(1) leaves Dark, and the text "no" leaves tooltips on.
    const Case cases[] = {
        {"a first run asks for the language", {}, "ko", true, shell::ThemeMode::Dark, true},
        {"a used installation without a language is not asked", usedInstallation(), "ko", false,
         shell::ThemeMode::Dark, true},
        {"a stored language is taken", with({}, kLocaleKey, QStringLiteral("ja")), "ja", false,
         shell::ThemeMode::Dark, true},
        {"a Taiwanese tag means Traditional Chinese", with({}, kLocaleKey, QStringLiteral("zh-TW")), "zh-Hant",
         false, shell::ThemeMode::Dark, true},
        {"an unsupported language keeps Korean and does not ask", with({}, kLocaleKey, QStringLiteral("fr")), "ko",
         false, shell::ThemeMode::Dark, true},
        {"a language of the wrong kind keeps Korean and does not ask", with({}, kLocaleKey, true), "ko", false,
         shell::ThemeMode::Dark, true},
        {"a stored light mode is kept", with(usedInstallation(), QStringLiteral("app.theme_mode"), QStringLiteral("light")),
         "ko", false, shell::ThemeMode::Light, true},
        {"theme names are exact", with(usedInstallation(), QStringLiteral("app.theme_mode"), QStringLiteral("Light")),
         "ko", false, shell::ThemeMode::Dark, true},
        {"a theme of the wrong kind is ignored", with(usedInstallation(), QStringLiteral("app.theme_mode"), qint64(1)),
         "ko", false, shell::ThemeMode::Dark, true},
        {"tooltips switched off", with(usedInstallation(), QStringLiteral("app.tooltips_enabled"), false), "ko", false,
         shell::ThemeMode::Dark, false},
        {"a tooltip switch of the wrong kind means on",
         with(usedInstallation(), QStringLiteral("app.tooltips_enabled"), QStringLiteral("no")), "ko", false,
         shell::ThemeMode::Dark, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Services services;
        auto store = std::make_shared<InMemoryPreferencesStore>(c.stored);
        // The load has to be finished before the checks, which read the controllers and not the
        // store.
        runTask(shell::loadAppSettings(services.handles(), store));
        // Compared as a tag, because a stored "zh-TW" has to come out as "zh-Hant"; comparing with
        // the stored text would fail on that row.
        EXPECT_EQ(shell::localeTag(services.locale.locale()), QString::fromLatin1(c.tag));
        EXPECT_EQ(services.locale.needsLanguageChoice(), c.asks);
        EXPECT_EQ(services.theme.themeMode(), c.theme);
        EXPECT_EQ(services.tooltips.enabled(), c.tooltips);
    }
}

TEST(AppSettings, TutorialFlagsAreMigratedOncePerInstallation)
{
    struct Case {
        const char* name;
        StoredValues stored;
        bool pendingAfter;
    };
    // The second and third rows differ only in the marker key. Without it, a used installation is
    // examined and its introduction is switched off; with it, the migration leaves the flags alone
    // and the introduction stays pending. A user who installed, closed the program early and then
    // added contacts therefore keeps the introduction.
    const Case cases[] = {
        {"a new installation shows the introduction", {}, true},
        {"an existing user who updates never sees it", usedInstallation(), false},
        {"an installation examined before keeps its answer",
         with(usedInstallation(), QString(shell::kTutorialInstallCheckedKey), true), true},
        {"a dismissal stays", with({}, QString(shell::kTutorialDismissedKey), true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_shared<InMemoryPreferencesStore>(c.stored);
        runTask(shell::migrateTutorialFlags(store));
        EXPECT_EQ(shell::isOnboardingPending(*store), c.pendingAfter);
        // The marker must be there after every row, the empty store included. Otherwise a new
        // installation would be examined again at a later start, when its own contacts would make
        // it look like an old one.
        EXPECT_EQ(store->getBool(QString(shell::kTutorialInstallCheckedKey)), true);
    }

    // A store that refuses the marker fails the migration, but never the settings load.
    auto refusing = std::make_shared<InMemoryPreferencesStore>(usedInstallation());
    // Only writes fail. Reads still work, which the last check needs: the stored library is what
    // tells the load not to ask for a language.
    refusing->faults().failEveryWrite();
    EXPECT_THROW(runTask(shell::migrateTutorialFlags(refusing)), StateError);
    Services services;
    // No EXPECT is needed around this call: an exception that escaped it would fail the test by
    // itself.
    runTask(shell::loadAppSettings(services.handles(), refusing));
    EXPECT_FALSE(services.locale.needsLanguageChoice());
}

TEST(AppSettings, LanguageChoiceIsAnnouncedOnlyOnceStoredAndSeeded)
{
    // A first run: Japanese is stored, the sample library seeded in Japanese, then announced.
    {
        Services services;
        // Set by hand because no load runs in this test; it puts the controller in the state that
        // a load from an empty store leaves.
        services.locale.setNeedsLanguageChoice(true);
        auto store = std::make_shared<InMemoryPreferencesStore>();
        // Starts false, so the test also fails if the signal never comes.
        bool storedWhenAnnounced = false;
        // The store is inspected inside the signal handler, since that is the only moment that
        // proves the order. A check after setAppLocale returns would pass even if the language had
        // been announced before it was stored or before the library was seeded.
        QObject::connect(&services.locale, &shell::LocaleController::localeChanged, [&] {
            storedWhenAnnounced = store->getString(kLocaleKey) == QStringLiteral("ja")
                                  && store->containsKey(data::kContactLibraryKey);
        });
        runTask(shell::setAppLocale(&services.locale, QLocale(QLocale::Japanese, QLocale::Japan), store));
        EXPECT_TRUE(storedWhenAnnounced);
        EXPECT_EQ(shell::localeTag(services.locale.locale()), QStringLiteral("ja"));
        EXPECT_FALSE(services.locale.needsLanguageChoice());
        // Decoded instead of compared as text: the test asks only that there are sample contacts,
        // not which ones.
        const data::StoredLibrary seeded = data::decodeLibraryStorageText(*store->getString(data::kContactLibraryKey));
        EXPECT_FALSE(seeded.library.contacts.isEmpty());
    }
    // Later choices seed nothing.
    {
        Services services;
        auto store = std::make_shared<InMemoryPreferencesStore>(usedInstallation());
        runTask(shell::setAppLocale(&services.locale, QLocale(QLocale::English), store));
        EXPECT_EQ(store->getString(kLocaleKey), QStringLiteral("en"));
        // The library text must still be exactly the empty one that the store began with. A sample
        // library written over it would replace the user's own data, even if that data is an empty
        // list.
        EXPECT_EQ(store->getString(data::kContactLibraryKey), data::libraryStorageText({}, {}));
    }
    // Refused: nothing changes, nothing is seeded, the question stays.
    struct Failure {
        const char* name;
        QString refusedKey;
        bool tagStored;
    };
    // The two rows fix the order of the writes. When the tag is refused, neither key is stored.
    // When the library is refused, the tag is already there, so the tag is written first, the
    // library second, and the announcement would come last. The tag is not taken back after a
    // failed seeding.
    const Failure failures[] = {
        {"the language is refused", kLocaleKey, false},
        {"the seeding is refused", data::kContactLibraryKey, true},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        Services services;
        services.locale.setNeedsLanguageChoice(true);
        // Connected before the call, so that an announcement made on the way to the failure would
        // be counted.
        QSignalSpy announced(&services.locale, &shell::LocaleController::localeChanged);
        auto store = std::make_shared<InMemoryPreferencesStore>();
        store->faults().failWritesTo(f.refusedKey);
        EXPECT_THROW(runTask(shell::setAppLocale(&services.locale, QLocale(QLocale::English), store)), AppError);
        EXPECT_EQ(announced.count(), 0);
        // Korean is the language a new controller starts with, and English was the choice, so this
        // shows that the controller did not switch ahead of the failed write.
        EXPECT_EQ(services.locale.locale().language(), QLocale::Korean);
        EXPECT_TRUE(services.locale.needsLanguageChoice());
        EXPECT_EQ(store->containsKey(kLocaleKey), f.tagStored);
        EXPECT_FALSE(store->containsKey(data::kContactLibraryKey));
    }
    // A language outside the five does nothing.
    Services services;
    auto store = std::make_shared<InMemoryPreferencesStore>();
    // The call must return without an exception as well as leave the store empty: an unsupported
    // choice is ignored, not reported as an error.
    runTask(shell::setAppLocale(&services.locale, QLocale(QLocale::French), store));
    EXPECT_TRUE(store->values().isEmpty());
}

TEST(AppShell, FirstRunAsksForTheLanguageBeforeTheRoot)
{
    auto store = std::make_shared<InMemoryPreferencesStore>();
    ScriptedHttpServer offline; // the guide is not found: the introduction shows its built-in entry
    // Counts calls of the factory below. It has to stay at 0 while the question is open, because a
    // root built earlier would have started in a language that nobody chose.
    int rootsBuilt = 0;
    // The shell gets a root factory instead of a finished widget, which lets it put off building
    // the root until the language is known. The network factory sends its requests to the local
    // server.
    shell::AppShell shell(
        [&](QWidget* parent) {
            ++rootsBuilt;
            auto* root = new QLabel(QStringLiteral("root"), parent);
            root->setObjectName(QStringLiteral("test-root"));
            return root;
        },
        store, networkAccessRoutedTo(offline.baseUrl()));
    shell.resize(800, 600);
    shell.show();
    // Loading runs through the event loop, so the shell is not ready when show() returns. Without
    // this wait the next lines could look for a button before the settings have been read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.isLoaded(); }));
    // The object name ends in the language tag, which is how the test picks one of the language
    // buttons.
    auto* japanese = waitForShown<QPushButton>(QStringLiteral("language-choice-ja"));
    ASSERT_NE(japanese, nullptr);
    EXPECT_EQ(japanese->text(), QStringLiteral("日本語"));
    EXPECT_EQ(rootsBuilt, 0);

    // The first choice is refused: the question stays, with the message in the chosen language.
    store->faults().failNthWrite(1);
    japanese->click();
    auto* message = waitForShown<QLabel>(QStringLiteral("app-message-text"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("選択した言語を保存できませんでした。"));
    waitForShown<QPushButton>(QStringLiteral("app-message-ok"))->click();
    EXPECT_EQ(rootsBuilt, 0);
    EXPECT_TRUE(shell.localeController().needsLanguageChoice());

    // The same button is clicked again through the pointer found before the refusal, so the choice
    // screen must survive a failed choice and not be rebuilt.
    japanese->click();
    // Storing, seeding and building happen after click() has returned. Waiting for exactly 1 also
    // keeps the test from passing if the refused click had led to a root of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rootsBuilt == 1; }));
    EXPECT_NE(waitForShown(QStringLiteral("test-root")), nullptr);
    EXPECT_EQ(store->getString(kLocaleKey), QStringLiteral("ja"));
    // A new installation then gets its introduction over the root, in the language just chosen.
    EXPECT_NE(waitForShown(QStringLiteral("tutorial-dialog")), nullptr);
    EXPECT_EQ(waitForShown<QPushButton>(QStringLiteral("tutorial-close"))->text(), QStringLiteral("閉じる"));
    // Code that is not handed a controller looks it up through localeControllerOf(), so the shell
    // must have installed its own.
    EXPECT_EQ(shell::localeControllerOf(), &shell.localeController());
}

TEST(AppShell, AUsedInstallationGoesStraightToTheRoot)
{
    // Both keys are needed: the library marks the installation as used, and the language gives the
    // next check a value other than the Korean fallback.
    auto store = std::make_shared<InMemoryPreferencesStore>(with(usedInstallation(), kLocaleKey, QStringLiteral("en")));
    ScriptedHttpServer offline;
    shell::AppShell shell([](QWidget* parent) { return new QLabel(QStringLiteral("root"), parent); }, store,
                          networkAccessRoutedTo(offline.baseUrl()));
    // The shell is never shown here, so the root has to be built by the load itself and not by a
    // show event.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.root() != nullptr; }));
    EXPECT_EQ(shell.localeController().locale().language(), QLocale::English);
    // Checked separately, because a root could exist behind a choice screen that was built anyway.
    EXPECT_EQ(shell.findChild<QWidget*>(QStringLiteral("language-choice-screen")), nullptr);
}

TEST(ShellSettingsMenus, ShowTheSettingsInForceAndFollowChangesMadeElsewhere)
{
    auto store = std::make_shared<InMemoryPreferencesStore>(usedInstallation());
    {
        // Without services, neither menu shows.
        std::unique_ptr<QWidget> menus(shell::buildShellSettingsMenus(store));
        menus->show();
        EXPECT_FALSE(menus->findChild<QToolButton*>(QStringLiteral("app-theme-menu")));
        EXPECT_FALSE(menus->findChild<QToolButton*>(QStringLiteral("app-language-menu")));
    }
    Services services;
    // The scopes make the two controllers available to code that looks them up. They must come
    // before the menus are built: the block above shows that menus built without them have no
    // buttons. Locals are destroyed in reverse order, so the menus go before the scopes and the
    // scopes before the controllers they point to.
    shell::ScopedSettingsService<shell::LocaleController> localeScope(&services.locale);
    shell::ScopedSettingsService<shell::ThemeModeController> themeScope(&services.theme);
    std::unique_ptr<QWidget> menus(shell::buildShellSettingsMenus(store));
    auto* theme = menus->findChild<shell::ThemeModeMenu*>();
    auto* language = menus->findChild<shell::LanguageMenu*>();
    ASSERT_TRUE(theme && language);

    // The theme menu offers three modes; a stored Light leaves the check mark on Dark.
    QAction* light = theme->menu()->findChild<QAction*>(QStringLiteral("app-theme-light"));
    QAction* dark = theme->menu()->findChild<QAction*>(QStringLiteral("app-theme-dark"));
    ASSERT_EQ(theme->menu()->actions().size(), 3);
    // trigger() acts like a click on the entry without opening the menu, which would need a popup
    // on screen.
    light->trigger();
    // The choice is stored through the event loop. The theme mode is then checked without a
    // further wait, so it must be in force by the time the key appears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->containsKey(QStringLiteral("app.theme_mode")); }));
    EXPECT_EQ(store->getString(QStringLiteral("app.theme_mode")), QStringLiteral("light"));
    EXPECT_EQ(services.theme.themeMode(), shell::ThemeMode::Light);
    EXPECT_TRUE(dark->isChecked());
    EXPECT_FALSE(light->isChecked());
    EXPECT_EQ(menus->findChild<QToolButton*>(QStringLiteral("app-theme-menu"))->toolTip(),
              QStringLiteral("테마: 다크 모드"));

    // A language chosen elsewhere moves the check mark and the button's name; the texts follow.
    auto* button = menus->findChild<QToolButton*>(QStringLiteral("app-language-menu"));
    // Only the start is compared, as the button may show more than the name of the language.
    EXPECT_TRUE(button->text().startsWith(QStringLiteral("한국어")));
    // Set directly on the controller, past the menu. No wait follows, so the button, the check
    // marks and the texts must be updated within this call.
    services.locale.setLocale(*shell::localeFromTag(QStringLiteral("zh-Hant")));
    EXPECT_TRUE(button->text().startsWith(QStringLiteral("繁體中文")));
    EXPECT_TRUE(language->menu()->findChild<QAction*>(QStringLiteral("app-language-zh-Hant"))->isChecked());
    // Both Chinese entries have the same QLocale language and differ only in script. A menu that
    // compared languages alone would check this one too.
    EXPECT_FALSE(language->menu()->findChild<QAction*>(QStringLiteral("app-language-zh-Hans"))->isChecked());
    // The entry belongs to the theme menu, so a language change has to reach the neighbouring
    // menu's texts as well.
    EXPECT_EQ(light->text(), QStringLiteral("淺色模式"));

    // Choosing through the menu stores the tag and then switches.
    language->menu()->findChild<QAction*>(QStringLiteral("app-language-en"))->trigger();
    // Waits for the language and then reads the store at once: the tag has to be stored by the
    // time the controller switches.
    ASSERT_TRUE(QTest::qWaitFor([&] { return services.locale.locale().language() == QLocale::English; }));
    EXPECT_EQ(store->getString(kLocaleKey), QStringLiteral("en"));
    EXPECT_TRUE(button->text().startsWith(QStringLiteral("English")));
}

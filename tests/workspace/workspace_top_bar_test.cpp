// The top bar and its settings menu: which controls can act in which state, the check marks of the app
// settings, and what each control starts.
#include "workspace_fixture.h"

#include "support/manual_timers.h"

#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "localization/tooltip_settings.h"
#include "shell/settings/app_settings.h"
#include "workspace/control/close_flow_controller.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/panel_slots.h"
#include "workspace/screen/settings_menu.h"
#include "workspace/screen/workspace_top_bar.h"
#include "workspace/services/workspace_services.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;

namespace {

// Builds a second state in place of the one the workspace fixture made, because the inputs and
// services have to be settled before a state is constructed. The callbacks keep this object's
// address, so a fixture must stay where it was created.
struct TopBarFixture {
    // `adjust` changes the fixture's services before the state is made.
    explicit TopBarFixture(workspace::WorkspaceScreenInputs inputs = {},
                           const std::function<void(workspace::WorkspaceServices&)>& adjust = {})
    {
        inputs.signIn = [this] { ++signIns; };
        inputs.openAccountDialog = [this]() -> QCoro::Task<void> {
            ++accountDialogs;
            co_return;
        };
        // The services are copied from the first state so that the new one keeps the same store,
        // dialogs and host channels, apart from what `adjust` replaces. The copy has to come
        // before the first state is destroyed.
        workspace::WorkspaceServices services = fixture.state->services();
        if (adjust)
            adjust(services);
        // The new state is complete before the assignment destroys the old one. No start() is
        // called here, so a test can look at the bar before the restore as well.
        fixture.state = std::make_unique<TestWorkspaceState>(std::move(inputs), services);
        // The bar is tied to the controllers of the new state, so it must be made after the
        // replacement.
        bar = std::make_unique<workspace::WorkspaceTopBar>(state().historyController(), state().releaseCheck(),
                                                           workspace::topBarInputs(state()));
    }
    TestWorkspaceState& state() { return *fixture.state; }
    // A missing control is recorded as a failure, but the function still returns null. An ASSERT
    // is not possible here, since it needs a function that returns void.
    template <typename T = QAction>
    T* find(const char* key) const
    {
        T* found = bar->findChild<T*>(QString::fromLatin1(key));
        EXPECT_NE(found, nullptr) << key;
        return found;
    }
    // Adds one library entry as one undoable step.
    void recordOneStep()
    {
        state().task().replaceLibraryAndTask(data::ContactLibrary({contactOf(QStringLiteral("a"), QStringLiteral("Anna"))}, {}), {QStringLiteral("a")});
        state().recordAndSaveLibrary();
        // Waiting for the save leaves nothing pending, so a button that is disabled afterwards is
        // not disabled because of this step.
        runTask(state().historyController().whenLibrarySaved());
    }

    // The bar is declared after the fixture and is therefore destroyed before the state it refers
    // to.
    WorkspaceFixture fixture;
    std::unique_ptr<workspace::WorkspaceTopBar> bar;
    int signIns = 0;
    int accountDialogs = 0;
};

// The three settings services, installed for one test.
struct InstalledSettings {
    shell::LocaleController locale;
    shell::ThemeModeController theme;
    shell::TooltipSettings tooltips;
    // Each scope points at a service declared above it. Members are destroyed in reverse order, so
    // the scopes are withdrawn while their services still exist.
    shell::ScopedSettingsService<shell::LocaleController> localeScope{&locale};
    shell::ScopedSettingsService<shell::ThemeModeController> themeScope{&theme};
    shell::ScopedSettingsService<shell::TooltipSettings> tooltipScope{&tooltips};
};

} // namespace

TEST(WorkspaceTopBar, HistoryButtonsNeedAStepAndNothingBusy)
{
    // A PDF listed from the start lets an export run without a history step of its own.
    workspace::WorkspaceScreenInputs inputs;
    inputs.initialSourcePdfs = {QStringLiteral("/pdfs/a.pdf")};
    TopBarFixture top(inputs);
    top.fixture.start();
    auto* undo = top.find<QToolButton>("workspace-undo");
    auto* redo = top.find<QToolButton>("workspace-redo");
    // A restored workspace has no history entry yet, so both buttons start out disabled with
    // nothing busy at all.
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    top.recordOneStep();
    // The bar is told to read the state again, so that the checks below do not depend on when a
    // change signal arrives.
    top.bar->sync();
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled()) << "nothing to redo yet";

    // `set(true)` brings a busy state about and `set(false)` ends it, leaving one undoable step
    // for the next case.
    struct Case {
        const char* name;
        std::function<void(bool)> set;
    };
    // The holders live outside the lambdas because a busy state begins in one call and ends in
    // another. An optional lets a case create its holder and destroy it at exactly those moments.
    std::optional<HeldExport> exporting;
    std::optional<HeldRecipeSave> recipeSave;
    std::optional<QCoro::Task<void>> undoStep;
    workspace::WorkspaceHistoryController& history = top.state().historyController();
    const Case blockers[] = {
        {"an undo step runs",
         [&](bool on) {
             // The step's store yields, so it is still running when the bar syncs; afterwards it is redone.
             top.fixture.store->setWritesYield(on);
             // The task runs up to the yielding write and is then kept here unfinished, so the
             // step is in progress while the bar is checked.
             if (on) {
                 undoStep.emplace(history.applyUndoRedo(false));
                 return;
             }
             // Writes no longer yield at this point, so the undo can finish. The redo then brings
             // the entry back: one undoable step before the case, none after the undo, one again
             // after the redo. Without it the next cases would find the button disabled for lack
             // of a step.
             runTask(std::move(*undoStep));
             runTask(history.applyUndoRedo(true));
         }},
        {"recipes are being saved",
         [&](bool on) {
             if (on)
                 recipeSave.emplace(top.fixture);
             else
                 recipeSave.reset();
         }},
        {"an export runs",
         [&](bool on) {
             if (on)
                 exporting.emplace(top.fixture);
             else
                 exporting.reset();
         }},
    };
    for (const Case& c : blockers) {
        c.set(true);
        top.bar->sync();
        EXPECT_FALSE(undo->isEnabled()) << c.name;
        c.set(false);
    }
    // With every blocker ended, this sync enables the undo button again; a click on a disabled
    // button would do nothing.
    top.bar->sync();

    // Over stored recipes that could not be read, no step starts either.
    TopBarFixture unreadable({}, [](workspace::WorkspaceServices& services) {
        services.openPreferences = [store = workspaceStoreWithUnreadableRecipes()] { return store; };
    });
    unreadable.fixture.start();
    // There is a recorded step here too, so the disabled button can be put down to the unreadable
    // recipes and not to an empty history.
    unreadable.recordOneStep();
    unreadable.bar->sync();
    EXPECT_FALSE(unreadable.find<QToolButton>("workspace-undo")->isEnabled()) << "the stored recipes were unreadable";

    // The button starts the step; afterwards only redo has one.
    undo->click();
    // Two conditions are awaited because the entry may reach the redo list before the step counts
    // as finished, and the buttons stay disabled until it does.
    ASSERT_TRUE(settle([&] { return !top.state().historyController().history().redoEntries().isEmpty(); }));
    ASSERT_TRUE(settle([&] { return !top.state().historyController().isApplyingUndoRedo(); }));
    // No sync() comes after the click, so the bar has followed the finished step by itself.
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
    // The step had added Anna to an empty library, so undoing it leaves no contact.
    EXPECT_TRUE(top.state().document().library().contacts.isEmpty());

    // Once quitting has begun no step starts.
    runTask(top.state().closeFlow().quit());
    top.bar->sync();
    EXPECT_FALSE(redo->isEnabled()) << "the app quits";
}

TEST(WorkspaceTopBar, MenuEntriesFollowTheBusyFlagsAndTheRestore)
{
    enum class Restore { ended, pending, failed };
    // `set` prepares the state, the three flags after it give the entries expected to be enabled,
    // and the rest say which long-running work is held during the check.
    struct Case {
        const char* name;
        std::function<void(workspace::WorkspaceScreenState&)> set;
        bool outputFolder;
        bool backup;
        bool appInformation;
        bool exports = false; // an export of the listed work runs
        bool backs = false;   // a backup flow runs
        Restore restore = Restore::ended;
        bool picks = false; // the output folder's panel is open
    };
    // The cases show that the entries follow different rules. The output folder stays available
    // while the restore is pending; backup does not, but it comes back when the restore has
    // failed. Only an export disables all three entries.
    const Case cases[] = {
        {"restored and idle", [](auto&) {}, true, true, true},
        {"before the restore has ended", [](auto&) {}, true, false, true, false, false, Restore::pending},
        {"only the library restored", [](auto& s) { s.workspaceRestore().takeStore(s.services().openPreferences()); }, true, false, true, false, false,
         Restore::pending},
        {"the restore failed: backup stays the way out", [](auto&) {}, true, true, true, false, false, Restore::failed},
        {"an export runs",
         [](auto& s) {
             // An export needs both a PDF and a watermark text to work on, so the case lists one
             // of each before the export is started.
             s.sourcePdfs().listChecked({QStringLiteral("/pdfs/a.pdf")});
             s.task().addWatermarkTextsToTask({QStringLiteral("Anna")});
         },
         false, false, false, true},
        {"the folder picker is open", [](auto&) {}, false, true, true, false, false, Restore::ended, true},
        {"a backup runs", [](auto&) {}, true, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A first run's store writes the sample library; a write held there holds the restore.
        std::shared_ptr<platform::InMemoryPreferencesStore> store =
            c.restore == Restore::failed ? unrestorableWorkspaceStore()
            : c.restore == Restore::pending ? std::make_shared<platform::InMemoryPreferencesStore>()
                                            : emptyWorkspaceStore();
        // Only the pending case holds its writes. Since its store is new, the sample library has
        // to be written, and that write keeps the restore from ending.
        store->setWritesYield(c.restore == Restore::pending);
        TopBarFixture top({}, [store](workspace::WorkspaceServices& services) {
            services.openPreferences = [store] { return store; };
        });
        // A pending restore must not be waited for, so the state is started directly and control
        // returns at once. The other cases go on when the restore has ended or failed.
        if (c.restore == Restore::pending)
            top.state().start();
        else
            top.fixture.start();
        // Checks that the intended situation was really reached, since wrong preconditions would
        // make the expectations below meaningless. A pending restore is neither restored nor
        // read-only.
        ASSERT_EQ(top.state().recipeController().areRecipesRestored(), c.restore == Restore::ended);
        ASSERT_EQ(top.state().document().isReadOnly(), c.restore == Restore::failed);
        c.set(top.state());
        // The holders are locals of the loop body, so the held work ends before the fixture they
        // refer to is destroyed.
        std::optional<HeldExport> exporting;
        if (c.exports)
            exporting.emplace(top.fixture);
        std::optional<HeldBackupFlow> backingUp;
        if (c.backs)
            backingUp.emplace(top.fixture);
        std::optional<HeldFolderPanel> picking;
        if (c.picks)
            picking.emplace(top.fixture);
        // Counted after the held work has begun, because a held picker or backup flow has already
        // opened a panel or menu of its own. The later checks compare differences and see just
        // what the triggers caused.
        const int panelsBefore = top.fixture.folderPanelsOpened;
        const int menusBefore = top.fixture.dialogs->backupMenusShown;
        top.bar->sync();
        QAction* outputFolder = top.find("workspace-output-folder-entry");
        QAction* backup = top.find("workspace-backup-settings");
        QAction* appInformation = top.find("workspace-version-button");
        EXPECT_EQ(outputFolder->isEnabled(), c.outputFolder);
        EXPECT_EQ(backup->isEnabled(), c.backup);
        EXPECT_EQ(appInformation->isEnabled(), c.appInformation);

        // A disabled entry does nothing even when triggered some other way. (The backup entry goes last: its
        // running flow holds the app information back.)
        outputFolder->trigger();
        appInformation->trigger();
        backup->trigger();
        QCoreApplication::processEvents();
        // Where no panel is expected the condition is true at once. The events processed just
        // before give an unwanted panel the chance to open and be noticed.
        ASSERT_TRUE(settle([&] { return top.fixture.folderPanelsOpened - panelsBefore == (c.outputFolder ? 1 : 0); }));
        // The menu itself turns a second flow away while one runs.
        EXPECT_EQ(top.fixture.dialogs->backupMenusShown - menusBefore, c.backup && !c.backs ? 1 : 0);
        // A failed start is no reason to withhold the app information, so this count follows the
        // busy flags and not the restore.
        EXPECT_EQ(top.fixture.dialogs->appInformationServices.size(), c.appInformation ? 1 : 0);
    }
}

TEST(WorkspaceTopBar, AccountControlsSignInWhenSignedOutAndOpenTheAccountOtherwise)
{
    {
        TopBarFixture top;
        // The button and the menu entry lead to the same action, so using each once must give a
        // count of 2. The test does without start(): signing in does not wait for the restore.
        top.find<QToolButton>("workspace-account-button")->click();
        top.find("workspace-account-entry")->trigger();
        EXPECT_EQ(top.signIns, 2);
        EXPECT_EQ(top.accountDialogs, 0);
        EXPECT_EQ(top.find<QToolButton>("workspace-account-button")->text(), QStringLiteral("로그인"));
    }
    {
        workspace::WorkspaceScreenInputs inputs;
        // The account is part of the inputs and fixed when the state is made, which is why this
        // half needs a second fixture.
        inputs.account = workspace::SignedInUser{QStringLiteral("u1"), QStringLiteral("someone@example.com")};
        TopBarFixture top(inputs);
        top.find<QToolButton>("workspace-account-button")->click();
        top.find("workspace-account-entry")->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(top.signIns, 0);
        // With a user signed in, both controls open the account dialog and neither starts another
        // sign-in.
        EXPECT_EQ(top.accountDialogs, 2);
        const QString label = top.find<QToolButton>("workspace-account-button")->text();
        // U+2026 is the ellipsis character. The full address does not fit, so the label must end
        // with it.
        EXPECT_TRUE(label.endsWith(QChar(0x2026))) << "the e-mail is cut to the label's width: " << label.toStdString();
        EXPECT_EQ(top.find("workspace-account-entry")->text(), QStringLiteral("계정 정보 보기"));
    }
}

TEST(WorkspaceTopBar, LanguageMenuChecksTheLocaleInUseAndStoresAChoice)
{
    {
        // Without a controller the languages cannot be chosen.
        TopBarFixture top;
        for (QAction* entry : top.find<QMenu>("app-language-menu")->actions())
            EXPECT_FALSE(entry->isEnabled());
    }
    // The services are installed before the bar is made and outlive it, since `top` is declared
    // later and destroyed first.
    InstalledSettings settings;
    TopBarFixture top;
    top.fixture.start();
    // The check mark follows a language chosen elsewhere, the two Chinese scripts apart.
    for (const auto& [locale, checked] : {std::pair{QLocale(QLocale::Chinese, QLocale::TraditionalHanScript,
                                                            QLocale::Taiwan),
                                                    "app-language-zh-Hant"},
                                          std::pair{QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript,
                                                            QLocale::China),
                                                    "app-language-zh-Hans"},
                                          std::pair{QLocale(QLocale::Korean), "app-language-ko"}}) {
        // The locale is set on the controller and not through the menu. No sync() follows, so the
        // menu must react to the controller's change by itself.
        settings.locale.setLocale(locale);
        for (QAction* entry : top.find<QMenu>("app-language-menu")->actions()) {
            EXPECT_TRUE(entry->isEnabled());
            // Compares every entry in the menu, so an old check mark that stays beside the new one
            // fails as well.
            EXPECT_EQ(entry->isChecked(), entry->objectName() == QLatin1String(checked))
                << checked << " / " << entry->objectName().toStdString();
        }
    }

    // A choice is stored first; then the menu and the bar read in the new language.
    top.find("app-language-ja")->trigger();
    // The choice goes through the store before the controller changes, so the new locale is
    // awaited and not expected at once.
    ASSERT_TRUE(settle([&] { return settings.locale.locale().language() == QLocale::Japanese; }));
    EXPECT_EQ(top.fixture.store->getString(QStringLiteral("app.locale")), QStringLiteral("ja"));
    EXPECT_TRUE(top.find("app-language-ja")->isChecked());
    // Texts that were set when the bar was built must be set again after a change of language, for
    // the entries of the settings menu too.
    EXPECT_EQ(top.find("workspace-backup-settings")->text(), QStringLiteral("バックアップと復元"));
    EXPECT_EQ(top.find("app-tooltip-toggle")->text(), QStringLiteral("ツールチップを表示"));
    EXPECT_TRUE(top.fixture.dialogs->messages.isEmpty());

    // A choice the store refuses changes nothing and says so.
    top.fixture.store->faults().failWritesTo(QStringLiteral("app.locale"));
    // The write fails, and as it comes before the change of locale, the controller never sees
    // English. Store, controller and menu all stay with Japanese.
    top.find("app-language-en")->trigger();
    ASSERT_TRUE(settle([&] { return !top.fixture.dialogs->messages.isEmpty(); }));
    EXPECT_EQ(settings.locale.locale().language(), QLocale::Japanese);
    EXPECT_TRUE(top.fixture.dialogs->messages.first().contains(QStringLiteral("選択した言語を保存できませんでした")))
        << top.fixture.dialogs->messages.first().toStdString();
    EXPECT_EQ(top.fixture.store->getString(QStringLiteral("app.locale")), QStringLiteral("ja"));
    // Qt toggles a checkable action when it is triggered, so the mark may have moved to English
    // before the write failed. The menu has to put it back.
    EXPECT_TRUE(top.find("app-language-ja")->isChecked());
}

TEST(WorkspaceTopBar, ThemeAndTooltipEntriesShowAndStoreTheSettings)
{
    {
        // Without the services: dark cannot be chosen, tooltips count as on.
        TopBarFixture top;
        // The theme menu is read by position, as its single entry is the dark mode.
        QAction* dark = top.find<QMenu>("app-theme-menu")->actions().first();
        EXPECT_FALSE(dark->isEnabled());
        EXPECT_FALSE(dark->isChecked());
        EXPECT_TRUE(top.find("app-tooltip-toggle")->isChecked());
    }
    InstalledSettings settings;
    // Light is set first so that choosing dark is a real change, visible both in the controller
    // and in the store.
    settings.theme.setThemeMode(shell::ThemeMode::Light);
    TopBarFixture top;
    top.fixture.start();
    auto* themeMenu = top.find<QMenu>("app-theme-menu");
    QAction* tooltips = top.find("app-tooltip-toggle");
    ASSERT_EQ(themeMenu->actions().size(), 1) << "the theme submenu offers dark mode only";
    QAction* dark = themeMenu->actions().first();
    EXPECT_TRUE(dark->isEnabled());
    EXPECT_TRUE(dark->isChecked()) << "dark is the mode in force whatever is stored";
    EXPECT_EQ(dark->text(), QStringLiteral("다크 모드"));
    // Triggering an entry that is already checked would switch its mark off. The check after the
    // write makes sure that the mark is on again.
    dark->trigger();
    ASSERT_TRUE(settle([&] { return top.fixture.store->containsKey(QStringLiteral("app.theme_mode")); }));
    EXPECT_EQ(top.fixture.store->getString(QStringLiteral("app.theme_mode")), QStringLiteral("dark"));
    EXPECT_EQ(settings.theme.themeMode(), shell::ThemeMode::Dark);
    EXPECT_TRUE(dark->isChecked());

    // Tooltips are on to begin with, so one trigger must turn them off in the service, in the menu
    // and in the store alike.
    tooltips->trigger();
    ASSERT_TRUE(settle([&] { return top.fixture.store->containsKey(QStringLiteral("app.tooltips_enabled")); }));
    EXPECT_FALSE(settings.tooltips.enabled());
    EXPECT_FALSE(tooltips->isChecked());
    EXPECT_EQ(top.fixture.store->getBool(QStringLiteral("app.tooltips_enabled")), false);
    // Switched on elsewhere, the mark follows.
    settings.tooltips.setEnabled(true);
    // The mark changed without a trigger or a sync(), so the entry listens to the service and does
    // not just keep its own state.
    EXPECT_TRUE(tooltips->isChecked());
}

TEST(WorkspaceTopBar, UpdateBadgeAndHelpFollowTheState)
{
    // Declared before the bar's fixture, as the services get their timers from here. No test time
    // passes by itself: a timer runs when the test fires it.
    ManualTimers timers;
    TopBarFixture top({}, [&](workspace::WorkspaceServices& services) {
        services.timers = timers.factory();
        // A fixed platform and version keep the release check independent of the machine that runs
        // the test, and the query below answers at once without a network.
        services.installedApp = [] {
            return account::InstalledAppInfo{account::InstalledPlatform::windows, account::PackageVersion{1, 0, 0, 1},
                                             account::ReleaseArch::x64};
        };
        services.releaseStatusQuery = [](account::InstalledAppInfo) -> QCoro::Task<account::UpdateStatus> {
            co_return account::UpdateStatus::available;
        };
    });
    top.fixture.start();
    auto* badge = top.find<QLabel>("workspace-update-badge");
    // A child of a widget that is not shown is never visible. Without this call the check that the
    // badge is hidden would pass for the wrong reason.
    top.bar->show();
    EXPECT_FALSE(badge->isVisible());
    EXPECT_FALSE(top.find("workspace-version-button")->property("updateBadge").toBool());

    // The launch pass finds a release: the bar shows it without being told to resync.
    ManualTimer* launch = timers.armedWith(top.state().services().releaseLaunchDelay);
    ASSERT_TRUE(launch && launch->fire());
    ASSERT_TRUE(settle([&] { return badge->isVisible(); }));
    EXPECT_EQ(badge->text(), QStringLiteral("1"));
    // The bar has a label for the badge, while the menu entry carries it as a property. Both must
    // change from the one result.
    EXPECT_TRUE(top.find("workspace-version-button")->property("updateBadge").toBool());

    QAction* help = top.find("tutorial-help");
    EXPECT_EQ(help->text(), QStringLiteral("도움말 · 튜토리얼"));
    EXPECT_TRUE(help->isEnabled());
    // The help entry needs no release check and no account; a trigger must show the videos once.
    help->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(top.fixture.dialogs->helpVideosShown, 1);
}

// At the smallest window the app allows, in each of its five languages, no screen or dialog cuts a
// button's or a label's text: each gets at least the width (a wrapped label: the height) its text needs.
// Widgets that cut their text with an ellipsis by design (data shown on one line, the bottom bar's folder
// button, list rows) are left out by type.
#include "ui_languages.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/workspace_fixture.h"

#include "account/account_dialog.h"
#include "account/password_change_dialog.h"
#include "account/release/release_check_service.h"
#include "backup/dialogs/share_backup_dialog.h"
#include "export/export_progress_notifier.h"
#include "shell/help/help_video_catalog.h"
#include "shell/help/onboarding_video_dialog.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/list_row.h"
#include "shell/kit/route_stack.h"
#include "shell/window/main_window.h"
#include "support/routed_network_access.h"
#include "workspace/bottom_bar/bar_button.h"
#include "workspace/control/library_overlay_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/library/library_group_dialog.h"
#include "workspace/recipes/recipes_dialog.h"
#include "workspace/services/widget_workspace_dialogs.h"
#include "workspace/workspace_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>

using namespace dorvalink;
using namespace dorvalink::test;

namespace {

// Which types cut their text with an ellipsis on purpose.
bool elidesOnPurpose(const QWidget* widget)
{
    // The cast looks at the widget's own type, not at its parents, so a plain label placed inside
    // a list row is still measured.
    return qobject_cast<const shell::ListRow*>(widget) || qobject_cast<const workspace::BarButton*>(widget);
}

// Many widgets have no object name; the class name then tells the reader of a failure what to look
// for.
QString describe(const QWidget* widget, const QString& text, int needs, int gets)
{
    const QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                        : widget->objectName();
    return QStringLiteral("%1 \"%2\" needs %3, gets %4").arg(name, text).arg(needs).arg(gets);
}

// The shown buttons and labels under `root` whose text does not fit the room they get.
QStringList cutTexts(const QWidget* root)
{
    QStringList cut;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        // A widget counts as hidden when one of its parents is, so pages that are not on show are
        // passed over; their sizes may never have been laid out.
        if (!label->isVisible() || label->text().isEmpty() || elidesOnPurpose(label))
            continue;
        // A wrapped label can trade width for lines, so its width proves nothing. It is asked how
        // tall its text gets at the width it has: a text needing 40 pixels in a label 20 high is
        // reported as a height.
        if (label->wordWrap()) {
            const int needs = label->heightForWidth(label->width());
            if (needs > label->height())
                cut.append(describe(label, label->text(), needs, label->height()) + QStringLiteral(" (height)"));
        } else if (label->sizeHint().width() > label->width()) {
            cut.append(describe(label, label->text(), label->sizeHint().width(), label->width()));
        }
    }
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->text().isEmpty() || elidesOnPurpose(button))
            continue;
        // A button's size hint also covers its icon and padding, so the comparison is between
        // whole widgets, not bare text widths.
        if (button->sizeHint().width() > button->width())
            cut.append(describe(button, button->text(), button->sizeHint().width(), button->width()));
    }
    return cut;
}

void settle()
{
    // Handling one batch of events can post further ones, such as layout requests, so a single
    // pass may leave sizes unfinished. The fixed count also keeps a running animation from holding
    // the test here.
    for (int round = 0; round < 3; ++round)
        QApplication::processEvents();
}

shell::AppDialogRoute* topRoute()
{
    // The result is null when nothing is open or when the current route is of another type, so
    // callers test it before use.
    return qobject_cast<shell::AppDialogRoute*>(shell::RouteStack::instance().current());
}

// The window dialogs open over, at the smallest size the main window allows.
struct Stage {
    // The window is shown and laid out before a scene runs, so dialogs open over its final minimum
    // size.
    Stage()
    {
        window.resize(shell::kMainWindowMinimumSize);
        window.show();
        settle();
    }
    // The window is declared before the dialogs because they are given its address; it is
    // therefore built first and destroyed last.
    QWidget window;
    workspace::WidgetWorkspaceDialogs dialogs{&window};
};

// Checks the dialog a started task shows, then closes it and lets the task end.
template <typename T>
QStringList cutTextsOfDialog(QCoro::Task<T> showing)
{
    // A QCoro task starts running as soon as it is created, so the dialog has already been asked
    // for when this function is entered; settling gives it time to be laid out.
    settle();
    shell::AppDialogRoute* route = topRoute();
    // A missing dialog is returned as if it were a cut text, so the scene fails by name instead of
    // passing with nothing measured.
    if (route == nullptr)
        return {QStringLiteral("no dialog opened")};
    const QStringList cut = cutTexts(route);
    // Measuring comes before closing, since closing may take the widgets away. The empty result
    // ends the dialog without an answer, and waiting for the task then keeps this dialog from
    // overlapping the next scene.
    route->closeWith(std::nullopt);
    runTask(std::move(showing));
    return cut;
}

// These names are user data, so they read the same whichever UI language is being tested.
data::ContactLibrary sampleLibrary()
{
    return data::ContactLibrary({contactOf("a", "홍길동 님"), contactOf("b", "Confidential — Sales")},
                                {data::ContactGroup("g", "영업팀", true, {"a"})});
}

QList<data::WatermarkPreset> sampleRecipes()
{
    return {{"r1", QStringLiteral("기본 레시피"), data::defaultWatermarkSettings()}};
}

backup::OpenedBackup openedBackup(data::WorkspaceBackupKind kind)
{
    backup::OpenedBackup opened;
    opened.bundle.kind = kind;
    opened.encrypted = true;
    opened.sourcePlatform = QStringLiteral("Linux");
    opened.createdByVersion = QStringLiteral("1.0.2+100");
    return opened;
}

QStringList cutTextsOfWorkspace()
{
    auto store = workspaceStoreWithRecipes(sampleRecipes());
    // The library is stored before the fixture is built on the store, so the restore awaited below
    // has contacts and a group to load.
    runTask(store->setString(data::kContactLibraryKey, data::libraryStorageText(sampleLibrary(), {"a", "b"})));
    WorkspaceFixture fixture(store);
    // The pointer is taken before the state is moved into the screen, which leaves fixture.state
    // empty. It is used here only while the screen is alive.
    auto* state = fixture.state.get();
    workspace::WorkspaceScreen screen(std::move(fixture.state));
    screen.resize(shell::kMainWindowMinimumSize);
    screen.show();
    // The promise is passed as a parameter, not captured: a coroutine keeps its parameters in its
    // own frame, while captures would vanish with this temporary lambda as soon as the call
    // returns.
    runTask([](SharedPromise<void> restored) -> QCoro::Task<void> { co_await restored; }(state->workspaceRestore().ended()));
    settle();
    QStringList cut = cutTexts(&screen);
    // The same screen is measured a second time, because the open library brings its own texts and
    // changes the room left for others. The prefix tells the two passes apart.
    state->libraryOverlay().setOpen(true);
    settle();
    for (const QString& text : cutTexts(&screen))
        cut.append(QStringLiteral("library open: ") + text);

    // The state is captured by value as a pointer, so the callable can be handed to the dialog
    // without referring to this local variable.
    const auto runAction = [state](QCoro::Task<bool> action) { state->runRecipeAction(std::move(action)); };
    for (const QString& text :
         cutTextsOfDialog(workspace::openRecipesDialog(&screen, state->document(), state->recipeController(), runAction)))
        cut.append(QStringLiteral("recipes: ") + text);
    return cut;
}

QStringList cutTextsOfExportProgress(workspace::WorkspaceDialogs& dialogs)
{
    // This dialog comes back as a handle instead of a task, so cutTextsOfDialog cannot drive it.
    // The same steps are done by hand: settle, measure, close, wait for the end.
    workspace::ExportProgressDialogInputs inputs;
    inputs.snapshots = std::make_shared<exporting::ExportProgressNotifier>(exporting::ExportProgressSnapshot::initial(4));
    inputs.onStop = [] {};
    inputs.openFolder = [](QString) -> QCoro::Task<void> { co_return; };
    const workspace::ExportProgressDialogHandle handle = dialogs.showExportProgress(inputs);
    settle();
    shell::AppDialogRoute* route = topRoute();
    const QStringList cut = route ? cutTexts(route) : QStringList{QStringLiteral("no dialog opened")};
    // The handle is closed even when no route was found, and the texts are already copied into the
    // list by then.
    handle.close();
    // Waiting for the closed promise keeps this dialog from still being on top when the next scene
    // looks for its own route.
    runTask([](SharedPromise<void> closed) -> QCoro::Task<void> { co_await closed; }(handle.closed));
    return cut;
}

QStringList cutTextsOfDialogs(Stage& stage)
{
    workspace::WorkspaceDialogs& dialogs = stage.dialogs;
    QWidget* window = &stage.window;
    // Each scene is a callable, not a ready task. Tasks start on creation, so a table of tasks
    // would open every dialog at once; this way one opens, is measured and closes before the next
    // begins.
    const struct {
        const char* name;
        std::function<QStringList()> check;
    } scenes[] = {
        {"message", [&] { return cutTextsOfDialog(dialogs.showMessage(QStringLiteral("저장했습니다."))); }},
        {"recipe changes", [&] { return cutTextsOfDialog(dialogs.askRecipeChanges(QStringLiteral("기본 레시피"))); }},
        {"name prompt", [&] { return cutTextsOfDialog(dialogs.promptName(QStringLiteral("새 레시피"), QString())); }},
        {"confirm", [&] { return cutTextsOfDialog(dialogs.confirm(QStringLiteral("그룹 삭제"), QStringLiteral("삭제할까요?"))); }},
        {"colour wheel", [&] { return cutTextsOfDialog(dialogs.chooseColor(0x336699, 0x336699)); }},
        {"source password", [&] { return cutTextsOfDialog(dialogs.askSourcePdfPassword(QStringLiteral("report.pdf"), true)); }},
        {"bulk add", [&] { return cutTextsOfDialog(dialogs.askBulkAddTexts({})); }},
        {"backup menu", [&] { return cutTextsOfDialog(dialogs.chooseBackupAction()); }},
        {"backup password", [&] { return cutTextsOfDialog(dialogs.askNewBackupPassword(QStringLiteral("전체 이전용 백업 암호"))); }},
        {"backup unlock", [&] { return cutTextsOfDialog(dialogs.askBackupPassword(QStringLiteral("암호가 맞지 않습니다."))); }},
        {"share backup", [&] { return cutTextsOfDialog(dialogs.chooseShareSelection(sampleLibrary(), sampleRecipes())); }},
        {"import share", [&] {
             return cutTextsOfDialog(dialogs.chooseImport(openedBackup(data::WorkspaceBackupKind::share), {4, 2, 1, 1, 1, 1, 0}));
         }},
        {"import full", [&] {
             return cutTextsOfDialog(dialogs.chooseImport(openedBackup(data::WorkspaceBackupKind::full), {4, 2, 1, 1, 1, 1, 0}));
         }},
        {"export progress", [&] { return cutTextsOfExportProgress(dialogs); }},
        {"app information", [&] {
             // The service gets an in-memory store and a check that answers at once with a fixed
             // status, so this scene does not depend on a release server.
             auto service = account::ReleaseCheckService::create(
                 std::make_shared<platform::InMemoryPreferencesStore>(), account::InstalledAppInfo{},
                 [](account::InstalledAppInfo) -> QCoro::Task<account::UpdateStatus> { co_return account::UpdateStatus::unavailable; },
                 [] { return QDateTime::currentDateTimeUtc(); });
             return cutTextsOfDialog(dialogs.showAppInformation(service, [] {}));
         }},
        {"add to group", [&] {
             return cutTextsOfDialog(workspace::chooseLibraryGroup(window, {{QStringLiteral("g"), QStringLiteral("영업팀")}}));
         }},
        {"add to group, none", [&] { return cutTextsOfDialog(workspace::chooseLibraryGroup(window, {})); }},
        {"account", [&] {
             return cutTextsOfDialog(account::showAccountDialog(
                 window, {QStringLiteral("someone@example.com"), QStringLiteral("비밀번호를 변경했습니다."), true}));
         }},
        {"password change", [&] {
             account::PasswordChangeActions actions;
             actions.onSubmit = [](QString, QString, bool) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
             actions.onSendResetEmail = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
             return cutTextsOfDialog(account::showPasswordChangeDialog(window, actions));
         }},
        {"help video", [&] {
             // Requests are routed to a local address, so the scene does not depend on the real
             // video host. The catalog is a local passed by address; it outlives the dialog
             // because cutTextsOfDialog waits for the task to end.
             shell::HelpVideoCatalog catalog(networkAccessRoutedTo(QUrl(QStringLiteral("http://127.0.0.1:9"))));
             return cutTextsOfDialog(shell::showHelpVideoDialog(window, &catalog, [](QUrl) -> QCoro::Task<bool> {
                 co_return false;
             }));
         }},
    };
    QStringList cut;
    for (const auto& scene : scenes) {
        // The scene's name goes before each text, so a failure such as "confirm: ..." points to
        // its dialog.
        for (const QString& text : scene.check())
            cut.append(QString::fromLatin1(scene.name) + QStringLiteral(": ") + text);
    }
    return cut;
}

TEST(TextFit, NoScreenOrDialogCutsATextAtTheSmallestWindowInAnyLanguage)
{
    for (const QLocale& language : uiLanguages()) {
        SCOPED_TRACE(language.bcp47Name().toStdString());
        // The language is installed before any widget is built, so texts and text sizes are taken
        // from it from the start. Being declared first, it also outlasts the stage and its
        // dialogs.
        const UiLanguage speaking(language);
        QStringList cut = cutTextsOfWorkspace();
        Stage stage;
        cut += cutTextsOfDialogs(stage);
        // The check does not stop the test, so one run lists the cut texts of all the languages,
        // one per line.
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace

// Screenshots of the recipe panel and its dialogs on a virtual X screen, in the five UI languages: the panel
// (a recipe active and changed, the advanced band open, protection with and without an open password and
// off, a font notice, the font menu open) and the recipes dialog (empty; rows with the load notice), the
// name prompt, the delete question and the colour wheel. Run it through tools/recipe_screens.sh (Xvfb);
// usage: recipe_screens <output folder>

#include "data/contact_library_storage.h"
#include "data/preset_store.h"
#include "data/saved_presets.h"
#include "data/workspace_preference_keys.h"
#include "localization/korean_translation.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "platform/in_memory_preferences_store.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/route_stack.h"
#include "shell/kit/text_size.h"
#include "shell/window/main_window.h"
#include "workspace/control/font_controller.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/control/workspace_restore_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/recipes/color_wheel_dialog.h"
#include "workspace/recipes/font_choice_list.h"
#include "workspace/recipes/name_prompt_dialog.h"
#include "workspace/recipes/recipe_panel.h"
#include "workspace/recipes/recipes_dialog.h"
#include "workspace/services/confirm_action.h"
#include "workspace/services/widget_workspace_dialogs.h"
#include "workspace/services/workspace_screen_inputs.h"
#include "workspace/services/workspace_services.h"
#include "workspace/workspace_screen.h"

#include "../screen_shots.h"

#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

using namespace dorvalink;
using tools::grabArea;
using tools::pause;
using workspace::WorkspaceScreenState;

namespace {

// Each language gets two screens: one over an empty store, for the empty recipes dialog, then one
// over four stored recipes for everything else. openScreen builds a screen and waits until its
// restore and font scan have ended; shootPanel and then shootDialogs drive that one state, so a
// later scene starts from what the earlier ones left. Pictures are copied from the X screen, not
// rendered from the widgets, so the pauses must leave time for layout and painting. Every step
// returns whether its files were saved, and these results are combined without stopping the run.
QRect globalRect(const QWidget* widget) { return {widget->mapToGlobal(QPoint(0, 0)), widget->size()}; }

// Starts from the default settings and sets three fields, so whatever a recipe does not name here
// keeps its default. `id` is read as Latin-1, while `name` is a QString because it may be Korean.
data::WatermarkPreset sampleRecipe(const char* id, const QString& name, double fontSize, double opacity, double rotation)
{
    data::WatermarkPreset recipe{QString::fromLatin1(id), name, data::defaultWatermarkSettings()};
    recipe.settings.fontSize = fontSize;
    recipe.settings.opacity = opacity;
    recipe.settings.rotationDegrees = rotation;
    return recipe;
}

// Fills the store completely before a screen reads it. `english` switches three of the four names;
// the long one stays English in both cases, as its length is what matters.
std::shared_ptr<platform::InMemoryPreferencesStore> storeWithRecipes(bool english)
{
    auto store = std::make_shared<platform::InMemoryPreferencesStore>(QMap<QString, platform::PreferenceValue>{
        {data::kContactLibraryKey, data::libraryStorageText({}, {})}, {data::kSamplesInitializedKey, true}});
    // One recipe names a font this machine lacks, so the start-up leaves its load notice.
    data::WatermarkPreset gone = sampleRecipe("gone", english ? QStringLiteral("Board minutes (old font)")
                                                              : QStringLiteral("이사회 회의록 (옛 글꼴)"),
                                              28, 0.2, 0);
    gone.settings.fontFamily = QStringLiteral("Vanished Serif");
    gone.settings.fontPath = QStringLiteral("/nowhere/Vanished Serif.ttf");
    // shootPanel selects "weekly" and "gone" by these ids, so they must change together. The
    // numbers differ on purpose from row to row: sizes from 12.5 to 64, opacities from 0.15 to
    // 0.9, rotations from -180 to 45.
    const QList<data::WatermarkPreset> recipes{
        sampleRecipe("weekly", english ? QStringLiteral("Weekly report — confidential") : QStringLiteral("주간 보고 — 대외비"),
                     40, 0.3, -45),
        sampleRecipe("legal", english ? QStringLiteral("Legal review copy") : QStringLiteral("법무 검토용 사본"), 64, 0.15,
                     45),
        gone,
        sampleRecipe("long", QStringLiteral("A very long recipe name that fills the whole row of the dialog"), 12.5,
                     0.9, -180),
    };
    // A QCoro task starts running at the call, so the write is under way without a co_await, which
    // this plain function could not use. The callers count on the in-memory store holding the
    // recipes on return.
    QCoro::Task<bool> written = store->setString(
        data::kPresetsKey, QString::fromStdString(data::savedPresetsToJson({std::nullopt, recipes}).dump()));
    static_cast<void>(written);
    return store;
}

// The dialogs and services keep the address of `window`, so a Screen has to stay where it was
// built. `screen` is null until openScreen has run, and state() must not be called before that.
struct Screen {
    shell::MainWindow window;
    workspace::WorkspaceScreen* screen = nullptr;
    std::shared_ptr<workspace::WidgetWorkspaceDialogs> dialogs;

    WorkspaceScreenState& state() { return screen->state(); }
    QWidget* panel() { return window.findChild<QWidget*>(QStringLiteral("workspace-recipe-panel")); }
    // `fraction` is a percentage of the scroll range: with a maximum of 640, 45 gives 640 * 45 /
    // 100 = 288, and 100 gives the very bottom. The maximum is read at the call, so a change of
    // content must be laid out first.
    void scrollPanel(int fraction)
    {
        auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("recipe-settings-scroll"));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() * fraction / 100);
    }
};

// Keeps a reference to `s` across its waits, so the caller's Screen must outlive the task. The
// caller awaits it before touching the state.
QCoro::Task<void> openScreen(Screen& s, std::shared_ptr<platform::InMemoryPreferencesStore> store)
{
    workspace::WorkspaceServices services = workspace::WorkspaceServices::forApplication();
    // The lambda holds a shared pointer to the store, so each opening of the preferences yields
    // the same prepared data. The services must be filled in before the state is built from them
    // below.
    services.openPreferences = [store] { return store; };
    s.dialogs = std::make_shared<workspace::WidgetWorkspaceDialogs>(&s.window);
    services.dialogs = s.dialogs;
    services.window = &s.window;
    auto state = std::make_unique<WorkspaceScreenState>(workspace::WorkspaceScreenInputs{}, services);
    s.screen = new workspace::WorkspaceScreen(std::move(state));
    s.window.setCentralWidget(s.screen);
    s.window.resize(shell::kMainWindowSize);
    s.window.move(0, 0);
    s.window.show();
    // The recipes come from the restore, so no scene may select one before it has ended. The font
    // scan is awaited too, so that its end does not change the panel between two pictures.
    const SharedPromise<void> restored = s.state().workspaceRestore().ended();
    co_await restored;
    const SharedPromise<void> scanned = s.state().fonts().scanEnded();
    co_await scanned;
    co_await pause(400);
}

// Shows the dialog that `opening` opened, saves the window with it, and closes it without a result.
template <typename T>
QCoro::Task<bool> shootDialog(Screen& s, QCoro::Task<T> opening, QString path)
{
    // The dialog's task has been running since the caller created it; this wait gives the dialog
    // time to appear and paint.
    co_await pause(400);
    const bool saved = grabArea(s.window, s.window.frameGeometry(), path);
    if (auto* route = qobject_cast<shell::AppDialogRoute*>(shell::RouteStack::instance().current()))
        route->closeWith(std::nullopt);
    // The dialog's task ends only once the dialog is closed, hence the close before this line.
    // Awaiting it lets the dialog finish before the next scene opens another; its result is
    // dropped.
    co_await std::move(opening);
    co_return saved;
}

// The scenes make their setting changes through the controller, all with the same effect. `change`
// alters the fields it names and leaves the others as the previous scene set them.
void edit(WorkspaceScreenState& state, const workspace::RecipeSettingChange& change)
{
    state.recipeController().updateRecipeSetting(change, workspace::RecipeSettingEffect::outputOnly);
}

// The scenes build on each other, so their order matters: the password pictures still carry the
// larger, bold text of the first one. `out` and `tag` are taken by value because they must survive
// the waits.
QCoro::Task<bool> shootPanel(Screen& s, QDir out, QString tag)
{
    const auto path = [&](const char* name) { return out.filePath(QStringLiteral("recipe-panel-%1-%2.png").arg(QLatin1String(name), tag)); };
    WorkspaceScreenState& state = s.state();
    bool saved = true;

    // A recipe applied, then changed.
    state.recipeController().selectRecipeFromPicker(QStringLiteral("weekly"));
    // "weekly" was stored with size 40, so 52.4, bold and a new colour make the active recipe
    // differ from its saved form.
    edit(state, [](data::WatermarkSettings& recipe) {
        recipe.fontSize = 52.4;
        recipe.bold = true;
        recipe.colorRgb = 0xE7464A;
    });
    co_await pause(300);
    saved &= grabArea(s.window, globalRect(s.panel()), path("modified"));

    // The advanced band open.
    state.recipeController().toggleAdvancedSettings();
    co_await pause(300);
    // Opening the band changes the height of the content. The pause before lets the scroll range
    // grow, and the one after lets the scrolled panel paint.
    s.scrollPanel(45);
    co_await pause(200);
    saved &= grabArea(s.window, globalRect(s.panel()), path("band-open"));
    // The second toggle closes the band again, so the password scenes show the panel without it.
    state.recipeController().toggleAdvancedSettings();

    // Protection with an open password, then protection off.
    edit(state, [](data::WatermarkSettings& recipe) {
        recipe.requireOpenPassword = true;
        recipe.allowCopying = true;
    });
    state.recipeController().openPasswordField().setText(QStringLiteral("correct horse"));
    co_await pause(300);
    s.scrollPanel(100);
    co_await pause(200);
    saved &= grabArea(s.window, globalRect(s.panel()), path("password"));
    // requireOpenPassword stays true from the scene before; only the protection itself and the
    // page rasterizing are switched off.
    edit(state, [](data::WatermarkSettings& recipe) {
        recipe.protectPdf = false;
        recipe.rasterizePages = false;
    });
    co_await pause(300);
    // The bottom is worked out anew, because the content may have another height now that
    // protection is off.
    s.scrollPanel(100);
    co_await pause(200);
    saved &= grabArea(s.window, globalRect(s.panel()), path("protection-off"));

    // A font notice, and the font menu open.
    s.scrollPanel(0);
    state.recipeController().selectRecipeFromPicker(QStringLiteral("gone"));
    // Set after the recipe is selected, so the selection cannot replace this text. The edit below
    // changes no field and just runs the controller's update once more.
    state.fonts().setFallbackNotice(QStringLiteral("이 기기에서 Vanished Serif 글꼴을 찾지 못해 시스템 기본 글꼴을 사용합니다."));
    edit(state, [](data::WatermarkSettings&) {});
    co_await pause(300);
    saved &= grabArea(s.window, globalRect(s.panel()), path("font-notice"));
    auto* fonts = s.panel()->findChild<workspace::FontChoiceList*>();
    fonts->openMenu();
    co_await pause(400);
    QRect area = globalRect(s.panel());
    // Extends the area down to 8 pixels below the menu, which may reach past the panel. With the
    // panel's top at 0 and height 600, a list bottom at 500 and a menu height of 300, it becomes
    // 500 + 300 - 0 + 8 = 808; a menu ending inside the panel leaves 600.
    area.setHeight(std::max(area.height(), globalRect(fonts).bottom() + workspace::FontChoiceList::kMenuHeight - area.top() + 8));
    saved &= grabArea(s.window, area, path("font-menu"));
    fonts->closeMenu();
    co_return saved;
}

// The recipes dialog over the screen's recipes; its actions run as the recipe panel runs them.
QCoro::Task<void> openRecipesDialogOf(QWidget& parent, workspace::WorkspaceScreenState& state)
{
    // The callback keeps a reference to `state`, which must therefore live until the returned task
    // has finished.
    return workspace::openRecipesDialog(&parent, state.document(), state.recipeController(),
                                        [&state](QCoro::Task<bool> action) { state.runRecipeAction(std::move(action)); });
}

QCoro::Task<bool> shootDialogs(Screen& s, QDir out, QString tag)
{
    const auto path = [&](const char* name) { return out.filePath(QStringLiteral("recipe-dialog-%1-%2.png").arg(QLatin1String(name), tag)); };
    const QList<data::WatermarkPreset>& stored = s.state().document().recipeBook().recipes();
    // Copied out of the list, with an empty name for an empty list, since first() needs at least
    // one element. The rename prompt and the delete question both use it.
    const QString name = stored.isEmpty() ? QString() : stored.first().name;
    bool saved = true;

    QCoro::Task<void> recipes = openRecipesDialogOf(s.window, s.state());
    QCoro::Task<bool> rows = shootDialog(s, std::move(recipes), path("rows"));
    saved &= co_await std::move(rows);

    QCoro::Task<std::optional<QString>> prompt =
        workspace::showNamePrompt(&s.window, shell::translateForState(QStringLiteral("레시피 이름 변경")), name);
    QCoro::Task<bool> promptShot = shootDialog(s, std::move(prompt), path("name-prompt"));
    saved &= co_await std::move(promptShot);

    // The name is joined to the Korean sentence before the translation is asked for, so the
    // translation receives the finished question and not a pattern with a gap.
    QCoro::Task<bool> question = workspace::confirmAction(
        &s.window, shell::translateForState(QStringLiteral("레시피 삭제")),
        shell::translateForState(name + QStringLiteral(" 레시피를 삭제할까요? 현재 화면의 설정값은 유지됩니다.")));
    QCoro::Task<bool> questionShot = shootDialog(s, std::move(question), path("confirm-delete"));
    saved &= co_await std::move(questionShot);

    QCoro::Task<std::optional<int>> wheel = workspace::showColorWheelDialog(&s.window, 0x3B7CF2, 0x8E44AD);
    QCoro::Task<bool> wheelShot = shootDialog(s, std::move(wheel), path("color-wheel"));
    saved &= co_await std::move(wheelShot);
    co_return saved;
}

// The locale and its scope come before any widget, so that every text is built in this language.
// Being declared first, they are also destroyed last, after both screens.
QCoro::Task<bool> shootLanguage(QString tag, QDir out)
{
    shell::LocaleController locale;
    locale.setLocale(QLocale(tag));
    shell::ScopedSettingsService<shell::LocaleController> scope(&locale);
    shell::refreshTextSizes();
    bool saved = true;
    {
        // The block destroys this screen before the next one is made. Both windows sit at the
        // top-left corner, and a grab would show whichever lies on top.
        Screen empty;
        QCoro::Task<void> opening = openScreen(empty, std::make_shared<platform::InMemoryPreferencesStore>());
        co_await std::move(opening);
        QCoro::Task<void> recipes = openRecipesDialogOf(empty.window, empty.state());
        QCoro::Task<bool> shot =
            shootDialog(empty, std::move(recipes), out.filePath(QStringLiteral("recipe-dialog-empty-%1.png").arg(tag)));
        saved &= co_await std::move(shot);
    }
    Screen screen;
    // Only "en" gets the English recipe names; the other four languages show the Korean ones.
    QCoro::Task<void> opening = openScreen(screen, storeWithRecipes(tag == QLatin1String("en")));
    co_await std::move(opening);
    QCoro::Task<bool> panel = shootPanel(screen, out, tag);
    saved &= co_await std::move(panel);
    QCoro::Task<bool> dialogs = shootDialogs(screen, out, tag);
    saved &= co_await std::move(dialogs);
    co_return saved;
}

} // namespace

// The exit code is 0 when every picture was saved, 1 when one was not, and 2 without an output
// folder.
int main(int argc, char** argv)
{
    return tools::shootInEachLanguage(argc, argv, "recipe_screens", shootLanguage);
}

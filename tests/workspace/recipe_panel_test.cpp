// The recipe panel driven as a user drives it: each control's fields, its undo entry or none, and whether
// the preview was asked for.
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "shell/kit/segmented_button_row.h"
#include "shell/kit/small_icons.h"
#include "support/widget_helpers.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/panel_slots.h"
#include "workspace/recipes/font_choice_list.h"
#include "workspace/recipes/recipe_panel.h"
#include "workspace/recipes/setting_slider_row.h"
#include "workspace/workspace_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::workspace;
using dorvalink::test::runTask;
using dorvalink::test::WorkspaceFixture;

namespace {

// Drives a recipe panel through its child widgets by clicking, typing and dragging, then compares
// the recipe, the undo history and the preview scheduler with what each action should leave
// behind. The harness starts a workspace fixture, builds the panel from the objects of that
// fixture's state and shows it, so a test can act on the widget and read the result from the
// state. Widgets are found by object name, and some of those names change with the value shown.
// Most tests are tables whose rows each get a new harness, so no row sees another's settings.
// Counts are read before the action and compared as differences.
struct PanelHarness {
    explicit PanelHarness(std::shared_ptr<platform::InMemoryPreferencesStore> store = test::emptyWorkspaceStore())
        : fixture(std::move(store))
    {
        // The fixture is started before the panel is built, so the panel is constructed over a
        // state that is already running.
        fixture.start();
        workspace::WorkspaceScreenState& state = *fixture.state;
        panel = std::make_unique<RecipePanel>(state.document(), state.recipeController(), recipePanelInputs(state));
        panel->resize(296, 900);
        // The panel has to be shown: Qt reports a child as not visible while its window is hidden,
        // so the isVisible() checks in these tests would otherwise fail or pass for the wrong
        // reason.
        panel->show();
    }

    // Searches the whole widget tree below the panel for a child of type T with this object name.
    // A miss is recorded as a failure and returned as null, because a function that returns a
    // value cannot use ASSERT; the test itself goes on unless the caller asserts on the pointer.
    template <typename T = QWidget>
    T* find(const QString& key) const
    {
        T* found = panel->findChild<T*>(key);
        EXPECT_TRUE(found) << key.toStdString();
        return found;
    }

    int undoCount() const { return int(fixture.state->historyController().history().undoEntries().size()); }

    // Declared before the panel because members are destroyed in reverse order: the panel goes
    // first, while the state it was built from still exists.
    WorkspaceFixture fixture;
    std::unique_ptr<RecipePanel> panel;
};

void typeInto(SettingSliderRow* row, const QString& text)
{
    row->field()->setFocus();
    // Selecting the old text makes the typed keys replace it. Without this, typing 60 would insert
    // the digits into the number already there.
    row->field()->selectAll();
    QTest::keyClicks(row->field(), text);
    // Return ends the entry as a user would, and the tests read the recipe straight afterwards.
    QTest::keyClick(row->field(), Qt::Key_Return);
}

} // namespace

// Runs every row on its own harness: act() works the control, changed() looks for the new value in
// the state, and two flags say what else must have happened. A setting that changes but records no
// undo step, or asks for a preview it does not need, fails here.
TEST(RecipePanel, EachControlChangesItsFieldsWithItsHistoryAndPreview)
{
    using State = WorkspaceScreenState;
    const struct {
        const char* control;
        std::function<void(PanelHarness&)> act;
        std::function<bool(const State&)> changed;
        // True means exactly one new entry for the whole of act(), however many clicks it makes;
        // false means none.
        bool undoEntry;
        // True when the preview count must move, by whatever amount. The rows for protection,
        // copying and the open password expect an undo entry without a preview, and the advanced
        // band expects neither.
        bool preview;
    } cases[] = {
        {"bold", [](PanelHarness& h) { h.find<shell::SegmentedButtonRow>(QStringLiteral("watermark-text-styles"))->segment(0)->click(); },
         [](const State& s) { return s.document().recipe().bold && !s.document().recipe().italic; }, true, true},
        {"italic", [](PanelHarness& h) { h.find<shell::SegmentedButtonRow>(QStringLiteral("watermark-text-styles"))->segment(1)->click(); },
         [](const State& s) { return s.document().recipe().italic; }, true, true},
        {"underline", [](PanelHarness& h) { h.find<shell::SegmentedButtonRow>(QStringLiteral("watermark-text-styles"))->segment(2)->click(); },
         [](const State& s) { return s.document().recipe().underline; }, true, true},
        {"angle preset 0", [](PanelHarness& h) { h.find<QPushButton>(QStringLiteral("recipe-angle-0"))->click(); },
         [](const State& s) { return s.document().recipe().rotationDegrees == 0; }, true, true},
        {"alignment left", [](PanelHarness& h) { h.find<shell::SegmentedButtonRow>(QStringLiteral("watermark-alignment"))->segment(0)->click(); },
         [](const State& s) { return s.document().recipe().textAlignment == data::WatermarkTextAlignment::left; }, true, true},
        {"advanced band", [](PanelHarness& h) { h.find<QPushButton>(QStringLiteral("recipe-advanced-toggle"))->click(); },
         [](const State& s) { return s.recipeController().isAdvancedSettingsOpen(); }, false, false},
        {"anchor cell 0", [](PanelHarness& h) {
             // The anchor cells are reached through the advanced band, so it is opened first. By
             // the row above, opening it records nothing, which leaves the single expected undo
             // entry to the click on the cell.
             h.find<QPushButton>(QStringLiteral("recipe-advanced-toggle"))->click();
             QTest::mouseClick(h.find<QToolButton>(QStringLiteral("watermark-anchor-0")), Qt::LeftButton);
         },
         [](const State& s) { return s.document().recipe().anchor == data::WatermarkAnchor::topLeft; }, true, true},
        {"rasterising off", [](PanelHarness& h) { QTest::mouseClick(h.find<QWidget>(QStringLiteral("image-pdf-checkbox")), Qt::LeftButton); },
         [](const State& s) { return !s.document().recipe().rasterizePages; }, true, true},
        {"150 DPI", [](PanelHarness& h) {
             // The combo box is looked up under the name it has at the start, which ends in 300;
             // the row then moves it to 150.
             auto* dpi = h.find<QComboBox>(QStringLiteral("image-pdf-dpi-value-300"));
             dpi->setCurrentIndex(0);
             // Qt emits activated() for a user's choice but not for setCurrentIndex(), so the test
             // emits it itself to stand for the user picking the first item.
             Q_EMIT dpi->activated(0);
         },
         [](const State& s) { return s.document().recipe().rasterDpi == 150; }, true, true},
        {"protection off", [](PanelHarness& h) {
             // A password is put in place first. Without it the field would be empty from the
             // start, and the check that switching protection off empties it would prove nothing.
             h.fixture.state->recipeController().openPasswordField().setText(QStringLiteral("pw"));
             QTest::mouseClick(h.find<QWidget>(QStringLiteral("pdf-security-switch")), Qt::LeftButton);
         },
         [](const State& s) { return !s.document().recipe().protectPdf && s.recipeController().openPasswordField().text().isEmpty(); }, true, false},
        {"copying allowed", [](PanelHarness& h) { QTest::mouseClick(h.find<QToolButton>(QStringLiteral("pdf-permission-copy")), Qt::LeftButton); },
         [](const State& s) { return s.document().recipe().allowCopying; }, true, false},
        {"open password on", [](PanelHarness& h) { QTest::mouseClick(h.find<QWidget>(QStringLiteral("pdf-open-password-switch")), Qt::LeftButton); },
         [](const State& s) { return s.document().recipe().requireOpenPassword; }, true, false},
        {"size typed", [](PanelHarness& h) { typeInto(h.find<SettingSliderRow>(QStringLiteral("recipe-font-size")), QStringLiteral("60")); },
         [](const State& s) { return s.document().recipe().fontSize == 60; }, true, true},
        {"opacity typed", [](PanelHarness& h) { typeInto(h.find<SettingSliderRow>(QStringLiteral("recipe-opacity")), QStringLiteral("45")); },
         [](const State& s) { return s.document().recipe().opacity == 0.45; }, true, true},
        {"a listed font", [](PanelHarness& h) {
             State& s = *h.fixture.state;
             s.fonts().takeScanned({{QStringLiteral("DejaVuSans"), QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")}});
             s.fonts().setFallbackNotice(QStringLiteral("이 기기에서 X 글꼴을 찾지 못해 시스템 기본 글꼴을 사용합니다."));
             // An update that changes no setting, made after the font list and the notice were set
             // directly on the font controller. The undo count was read before act(), so the one
             // entry this row allows must come from picking the font and not from this call.
             s.recipeController().updateRecipeSetting([](data::WatermarkSettings&) {}, workspace::RecipeSettingEffect::outputOnly);
             auto* list = h.panel->findChild<FontChoiceList*>();
             // ASSERT leaves just this lambda, not the test, so the checks in the loop below still
             // run and name the row.
             ASSERT_TRUE(list);
             // The notice must be on screen before the pick; otherwise its absence afterwards
             // would not show that picking a font clears it.
             EXPECT_TRUE(h.find<QLabel>(QStringLiteral("recipe-font-notice"))->isVisible());
             // Row 0 is not a scanned font, so row 1 is the DejaVuSans entry handed over above.
             list->pickRow(1);
         },
         [](const State& s) {
             return s.document().recipe().fontPath == QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
                    && s.document().recipe().fontFamily == QStringLiteral("DejaVuSans") && !s.fonts().fallbackNotice();
         },
         true, true},
    };
    for (const auto& c : cases) {
        PanelHarness h;
        State& state = *h.fixture.state;
        // Both baselines are read once the harness is complete, so whatever the start of the
        // workspace recorded or requested is left out of the differences.
        const int undoBefore = h.undoCount();
        const int counterBefore = state.previewScheduler().changeCount();
        c.act(h);
        EXPECT_TRUE(c.changed(state)) << c.control;
        EXPECT_EQ(h.undoCount() - undoBefore, c.undoEntry ? 1 : 0) << c.control;
        EXPECT_EQ(state.previewScheduler().changeCount() != counterBefore, c.preview) << c.control;
    }
}

// Checks the picker first with an empty store and then with two stored recipes, following one
// recipe through picking, changing, restoring and letting go. The marker and the update button
// depend on different things: the button on there being an active recipe, the marker on the
// settings differing from it.
TEST(RecipePanel, ThePickerListsTheRecipesAndTheMarkerFollowsTheSettings)
{
    {
        PanelHarness h;
        auto* picker = h.find<QComboBox>(QStringLiteral("preset-select-none"));
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->count(), 1);
        EXPECT_EQ(picker->itemText(0), QStringLiteral("레시피 선택"));
        // With no active recipe there is nothing to update, while saving the current settings as a
        // new recipe is possible from the start.
        EXPECT_FALSE(h.find<QToolButton>(QStringLiteral("recipe-update"))->isEnabled());
        EXPECT_TRUE(h.find<QToolButton>(QStringLiteral("recipe-save-new"))->isEnabled());
        EXPECT_FALSE(h.find<QLabel>(QStringLiteral("recipe-modified-marker"))->isVisible());
    }

    data::WatermarkPreset weekly{QStringLiteral("w"), QStringLiteral("Weekly"), data::defaultWatermarkSettings()};
    data::WatermarkPreset daily{QStringLiteral("d"), QStringLiteral("Daily"), data::defaultWatermarkSettings()};
    // The two recipes differ in font size alone, so the size found in the settings after a pick
    // tells whether Daily was applied.
    daily.settings.fontSize = 20;
    PanelHarness h(test::workspaceStoreWithRecipes({weekly, daily}));
    WorkspaceScreenState& state = *h.fixture.state;
    auto* picker = h.find<QComboBox>(QStringLiteral("preset-select-none"));
    ASSERT_TRUE(picker);
    QStringList shown;
    for (int i = 0; i < picker->count(); ++i)
        shown << picker->itemText(i);
    // The placeholder takes index 0 and the recipes follow in stored order, not by name, so a
    // recipe's index is its position in the store plus one: Weekly 1, Daily 2.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("레시피 선택"), QStringLiteral("Weekly"), QStringLiteral("Daily")}));
    auto* marker = h.find<QLabel>(QStringLiteral("recipe-modified-marker"));
    auto* update = h.find<QToolButton>(QStringLiteral("recipe-update"));
    // Does both halves of a user's pick: the first call moves the shown item, the second sends the
    // signal that a change made from code does not send.
    const auto pick = [&](int index) {
        picker->setCurrentIndex(index);
        Q_EMIT picker->activated(index);
    };

    pick(2);
    EXPECT_EQ(state.document().recipeBook().activeRecipeId(), QStringLiteral("d"));
    EXPECT_EQ(state.document().recipe().fontSize, 20);
    // The picker's object name follows the active recipe, from preset-select-none to
    // preset-select-d. The test therefore keeps the pointer, since a lookup under the old name
    // would now fail.
    EXPECT_EQ(picker->objectName(), QStringLiteral("preset-select-d"));
    EXPECT_TRUE(update->isEnabled());
    EXPECT_FALSE(marker->isVisible());

    // A change shows the marker; putting the recipe's value back hides it.
    typeInto(h.find<SettingSliderRow>(QStringLiteral("recipe-font-size")), QStringLiteral("33"));
    EXPECT_TRUE(marker->isVisible());
    EXPECT_EQ(marker->text(), QStringLiteral("(레시피가 변경됨)"));
    typeInto(h.find<SettingSliderRow>(QStringLiteral("recipe-font-size")), QStringLiteral("20"));
    EXPECT_FALSE(marker->isVisible());

    // "No recipe" keeps the settings.
    pick(0);
    EXPECT_FALSE(state.document().recipeBook().activeRecipeId());
    // The size of 20 came from Daily and stays after Daily is let go: leaving a recipe clears the
    // active id but does not restore the defaults.
    EXPECT_EQ(state.document().recipe().fontSize, 20);
    EXPECT_EQ(picker->objectName(), QStringLiteral("preset-select-none"));
    EXPECT_FALSE(update->isEnabled());
    // Lets the pending save finish while the harness still exists, so no task is left running when
    // the state is destroyed.
    runTask(state.historyController().whenActivePresetSaved());
}

// Writes five flags into the recipe and reads the result from the widgets. Protection decides over
// the rest: in the first row a password is required and printing is allowed, yet with protection
// off the password is not ticked, no permission is marked and every tooltip says there is no
// restriction.
TEST(RecipePanel, ProtectionDecidesThePermissionsThePasswordAndTheSummary)
{
    const QString none = QStringLiteral("사용 제한 없음");
    const struct {
        const char* name;
        bool protect, requirePassword, copy, print, edit;
        // Tooltips and marks are listed as copy, print, edit, the same order as the object names
        // in the loop below.
        QStringList tooltips;
        // An icon is marked when protection is on and the permission is refused. With printing
        // alone allowed that gives true, false, true.
        QList<bool> marked;
        // Holds when protection and the required password are both on, and decides the visibility
        // of the password field as well as the tick.
        bool passwordTicked;
        QString summary;
    } cases[] = {
        {"protection off", false, true, false, true, false, {none, none, none}, {false, false, false}, false,
         QStringLiteral("결과 · 암호 없이 열림\n사용 제한 없음")},
        {"printing only", true, false, false, true, false,
         {QStringLiteral("복사 — 사용 제한"), QStringLiteral("인쇄 — 사용 가능"), QStringLiteral("변경 — 사용 제한")},
         {true, false, true}, false, QStringLiteral("암호 없이 열림\n복사 제한 · 인쇄 가능\n문서 변경 제한")},
        {"everything allowed behind a password", true, true, true, true, true,
         {QStringLiteral("복사 — 사용 가능"), QStringLiteral("인쇄 — 사용 가능"), QStringLiteral("변경 — 사용 가능")},
         {false, false, false}, true, QStringLiteral("열 때 암호 필요\n복사 가능 · 인쇄 가능\n문서 변경 가능")},
    };
    for (const auto& c : cases) {
        PanelHarness h;
        WorkspaceScreenState& state = *h.fixture.state;
        // All five flags go into one update, and the widgets are read straight after it without
        // running the event loop, so the panel has to follow the change before this call returns.
        state.recipeController().updateRecipeSetting(
            [&c](data::WatermarkSettings& recipe) {
                recipe.protectPdf = c.protect;
                recipe.requireOpenPassword = c.requirePassword;
                recipe.allowCopying = c.copy;
                recipe.allowPrinting = c.print;
                recipe.allowEditing = c.edit;
            },
            workspace::RecipeSettingEffect::outputOnly);
        const QStringList keys{QStringLiteral("pdf-permission-copy"), QStringLiteral("pdf-permission-print"),
                               QStringLiteral("pdf-permission-edit")};
        for (int i = 0; i < 3; ++i) {
            auto* button = h.find<QToolButton>(keys[i]);
            ASSERT_TRUE(button);
            // With protection off the buttons are disabled as well as unmarked, so a permission
            // cannot be changed while it has no effect.
            EXPECT_EQ(button->isEnabled(), c.protect) << c.name << " " << i;
            EXPECT_EQ(button->toolTip(), c.tooltips[i]) << c.name << " " << i;
            EXPECT_EQ(button->findChild<shell::MarkedIcon*>()->isMarked(), c.marked[i]) << c.name << " " << i;
        }
        auto* requirePassword = h.find<QAbstractButton>(QStringLiteral("pdf-open-password-switch"));
        EXPECT_EQ(requirePassword->isChecked(), c.passwordTicked) << c.name;
        EXPECT_EQ(requirePassword->isEnabled(), c.protect) << c.name;
        EXPECT_EQ(h.find<QLineEdit>(QStringLiteral("output-open-password"))->isVisible(), c.passwordTicked) << c.name;
        EXPECT_EQ(h.find<QLabel>(QStringLiteral("pdf-security-summary"))->text(), c.summary) << c.name;
    }
}

// Follows the password from the field into the controller and checks each way of dropping it.
// Unticking and switching protection off both empty the password, but they differ in what stays in
// the recipe.
TEST(RecipePanel, TheOpenPasswordIsTypedIntoTheStateAndEmptiedWhenUnticked)
{
    PanelHarness h;
    WorkspaceScreenState& state = *h.fixture.state;
    auto* tick = h.find<QAbstractButton>(QStringLiteral("pdf-open-password-switch"));
    auto* field = h.find<QLineEdit>(QStringLiteral("output-open-password"));
    ASSERT_TRUE(tick && field);
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);

    QTest::mouseClick(tick, Qt::LeftButton);
    ASSERT_TRUE(field->isVisible());
    QTest::keyClicks(field, QStringLiteral("s3cret"));
    // No Return was pressed, so the state has to take the text as it is typed.
    EXPECT_EQ(state.recipeController().openPasswordField().text(), QStringLiteral("s3cret"));

    QTest::mouseClick(tick, Qt::LeftButton);
    EXPECT_FALSE(field->isVisible());
    // The text must be gone from the state and not merely hidden with the field; the next tick
    // then proves that the old password does not come back.
    EXPECT_TRUE(state.recipeController().openPasswordField().text().isEmpty());
    QTest::mouseClick(tick, Qt::LeftButton);
    EXPECT_TRUE(field->isVisible());
    EXPECT_TRUE(field->text().isEmpty());

    // Protection off and on again keeps the tick and brings the field back empty.
    QTest::keyClicks(field, QStringLiteral("again"));
    auto* protect = h.find<QWidget>(QStringLiteral("pdf-security-switch"));
    QTest::mouseClick(protect, Qt::LeftButton);
    EXPECT_FALSE(field->isVisible());
    QTest::mouseClick(protect, Qt::LeftButton);
    // The requirement is a recipe setting and survives protection being off, while the password is
    // held by the recipe controller and does not. The tick returns, but the password must be typed
    // again.
    EXPECT_TRUE(state.document().recipe().requireOpenPassword);
    EXPECT_TRUE(tick->isChecked());
    EXPECT_TRUE(field->isVisible());
    EXPECT_TRUE(field->text().isEmpty());
}

TEST(RecipePanel, TheEditPermissionReadsEditInEnglish)
{
    const struct {
        QLocale::Language language;
        QString label;
    } cases[] = {{QLocale::Korean, QStringLiteral("변경")}, {QLocale::English, QStringLiteral("Edit")}};
    for (const auto& c : cases) {
        shell::LocaleController locale;
        locale.setLocale(QLocale(c.language));
        // Makes this locale the one in use while the scope lives. It is set before the panel is
        // built so that the labels are created in that language, and it is declared after the
        // locale and before the harness, so the panel is destroyed first and the locale last.
        const shell::ScopedSettingsService<shell::LocaleController> scope(&locale);
        PanelHarness h;
        auto* edit = h.find<QToolButton>(QStringLiteral("pdf-permission-edit"));
        ASSERT_TRUE(edit);
        // The caption is read from a label inside the button, not from the button's own text.
        EXPECT_EQ(edit->findChild<QLabel*>()->text(), c.label);
    }
}

// Holds a slider, moves it in several steps and ends the drag, either by releasing the handle or
// by closing the band that contains the row. Both ends must leave one undo entry covering the
// whole movement, with the preview having followed along the way.
TEST(RecipePanel, ASliderDragIsOneUndoStepAlsoWhenItsRowGoesAway)
{
    const struct {
        const char* name;
        QString row;
        std::function<void(PanelHarness&)> open;
        std::function<void(PanelHarness&, QSlider*)> end;
        // A pointer to the member that the slider sets, so one loop can read size, angle or
        // offset. In recipe().*c.field the dot in c.field binds tighter than .*, so no brackets
        // are needed.
        double data::WatermarkSettings::* field;
    } cases[] = {
        {"size, released", QStringLiteral("recipe-font-size"), [](PanelHarness&) {},
         [](PanelHarness&, QSlider* slider) { test::releaseSliderHandle(slider); }, &data::WatermarkSettings::fontSize},
        {"angle, released", QStringLiteral("recipe-angle"), [](PanelHarness&) {},
         [](PanelHarness&, QSlider* slider) { test::releaseSliderHandle(slider); },
         &data::WatermarkSettings::rotationDegrees},
        {"X offset, band closed while held", QStringLiteral("recipe-offset-x"),
         [](PanelHarness& h) { h.find<QPushButton>(QStringLiteral("recipe-advanced-toggle"))->click(); },
         [](PanelHarness& h, QSlider*) { h.find<QPushButton>(QStringLiteral("recipe-advanced-toggle"))->click(); },
         &data::WatermarkSettings::offsetX},
    };
    for (const auto& c : cases) {
        PanelHarness h;
        WorkspaceScreenState& state = *h.fixture.state;
        c.open(h);
        const double before = state.document().recipe().*c.field;
        const int undoBefore = h.undoCount();
        const int counterBefore = state.previewScheduler().changeCount();
        auto* row = h.find<SettingSliderRow>(c.row);
        ASSERT_TRUE(row) << c.name;
        // A row the band has just made is shown once the event loop runs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return row->slider()->isVisible(); })) << c.name;
        QSlider* slider = row->slider();

        test::pressSliderHandle(slider);
        // Four moves of 8 pixels, 32 in all, give the history several changes to merge. A single
        // move could not tell one entry per drag from one entry per move.
        for (const int dx : {8, 8, 8, 8})
            test::dragSliderHandleBy(slider, dx);
        EXPECT_TRUE(state.historyController().isSliderDragging()) << c.name;
        EXPECT_GT(state.document().recipe().*c.field, before) << c.name;
        // While the handle is held the recipe has already changed but the history has not; the
        // entry is added when the drag ends.
        EXPECT_EQ(h.undoCount(), undoBefore) << c.name;
        // At least two requests during the drag show that the preview follows the movement and
        // does not wait for the release.
        EXPECT_GE(state.previewScheduler().changeCount() - counterBefore, 2) << c.name;
        // The slider is not used after this call, because closing the band may take the row away
        // with it.
        c.end(h, slider);

        EXPECT_FALSE(state.historyController().isSliderDragging()) << c.name;
        EXPECT_EQ(h.undoCount() - undoBefore, 1) << c.name;
        // Passing false undoes. One step must bring back the value from before the first move, not
        // the one from before the last.
        runTask(state.historyController().applyUndoRedo(false));
        EXPECT_EQ(state.document().recipe().*c.field, before) << c.name;
    }
}

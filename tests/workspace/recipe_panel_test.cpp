// The recipe panel driven as a user drives it: each control's fields, its undo entry or none, and whether
// the preview was asked for.
#include "shell/kit/segmented_button_row.h"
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

struct PanelHarness {
    PanelHarness()
    {
        fixture.start();
        panel = std::make_unique<RecipePanel>(*fixture.state);
        panel->resize(296, 900);
        panel->show();
    }

    template <typename T = QWidget>
    T* find(const QString& key) const
    {
        T* found = panel->findChild<T*>(key);
        EXPECT_TRUE(found) << key.toStdString();
        return found;
    }

    int undoCount() const { return int(fixture.state->history().undoEntries().size()); }

    WorkspaceFixture fixture;
    std::unique_ptr<RecipePanel> panel;
};

void typeInto(SettingSliderRow* row, const QString& text)
{
    row->field()->setFocus();
    row->field()->selectAll();
    QTest::keyClicks(row->field(), text);
    QTest::keyClick(row->field(), Qt::Key_Return);
}

} // namespace

TEST(RecipePanel, EachControlChangesItsFieldsWithItsHistoryAndPreview)
{
    using State = WorkspaceScreenState;
    const struct {
        const char* control;
        std::function<void(PanelHarness&)> act;
        std::function<bool(const State&)> changed;
        bool undoEntry;
        bool preview;
    } cases[] = {
        {"bold", [](PanelHarness& h) { h.find<shell::SegmentedButtonRow>(QStringLiteral("watermark-text-styles"))->segment(0)->click(); },
         [](const State& s) { return s.bold && !s.italic; }, true, true},
        {"italic", [](PanelHarness& h) { h.find<shell::SegmentedButtonRow>(QStringLiteral("watermark-text-styles"))->segment(1)->click(); },
         [](const State& s) { return s.italic; }, true, true},
        {"underline", [](PanelHarness& h) { h.find<shell::SegmentedButtonRow>(QStringLiteral("watermark-text-styles"))->segment(2)->click(); },
         [](const State& s) { return s.underline; }, true, true},
        {"angle preset 0", [](PanelHarness& h) { h.find<QPushButton>(QStringLiteral("recipe-angle-0"))->click(); },
         [](const State& s) { return s.rotationDegrees == 0; }, true, true},
        {"alignment left", [](PanelHarness& h) { h.find<shell::SegmentedButtonRow>(QStringLiteral("watermark-alignment"))->segment(0)->click(); },
         [](const State& s) { return s.textAlignment == data::WatermarkTextAlignment::left; }, true, true},
        {"advanced band", [](PanelHarness& h) { h.find<QPushButton>(QStringLiteral("recipe-advanced-toggle"))->click(); },
         [](const State& s) { return s.isAdvancedSettingsOpen; }, false, false},
        {"anchor cell 0", [](PanelHarness& h) {
             h.find<QPushButton>(QStringLiteral("recipe-advanced-toggle"))->click();
             QTest::mouseClick(h.find<QToolButton>(QStringLiteral("watermark-anchor-0")), Qt::LeftButton);
         },
         [](const State& s) { return s.anchor == data::WatermarkAnchor::topLeft; }, true, true},
        {"rasterising off", [](PanelHarness& h) { QTest::mouseClick(h.find<QWidget>(QStringLiteral("image-pdf-checkbox")), Qt::LeftButton); },
         [](const State& s) { return !s.rasterizePages; }, true, true},
        {"150 DPI", [](PanelHarness& h) {
             auto* dpi = h.find<QComboBox>(QStringLiteral("image-pdf-dpi-value-300"));
             dpi->setCurrentIndex(0);
             Q_EMIT dpi->activated(0);
         },
         [](const State& s) { return s.rasterDpi == 150; }, true, true},
        {"protection off", [](PanelHarness& h) {
             h.fixture.state->openPasswordController.setText(QStringLiteral("pw"));
             QTest::mouseClick(h.find<QWidget>(QStringLiteral("pdf-security-switch")), Qt::LeftButton);
         },
         [](const State& s) { return !s.protectPdf && s.openPasswordController.text().isEmpty(); }, true, false},
        {"copying allowed", [](PanelHarness& h) { QTest::mouseClick(h.find<QToolButton>(QStringLiteral("pdf-permission-copy")), Qt::LeftButton); },
         [](const State& s) { return s.allowCopying; }, true, false},
        {"open password on", [](PanelHarness& h) { QTest::mouseClick(h.find<QWidget>(QStringLiteral("pdf-open-password-switch")), Qt::LeftButton); },
         [](const State& s) { return s.requireOpenPassword; }, true, false},
        {"size typed", [](PanelHarness& h) { typeInto(h.find<SettingSliderRow>(QStringLiteral("recipe-font-size")), QStringLiteral("60")); },
         [](const State& s) { return s.fontSize == 60; }, true, true},
        {"opacity typed", [](PanelHarness& h) { typeInto(h.find<SettingSliderRow>(QStringLiteral("recipe-opacity")), QStringLiteral("45")); },
         [](const State& s) { return s.opacity == 0.45; }, true, true},
        {"a listed font", [](PanelHarness& h) {
             State& s = *h.fixture.state;
             s.fontChoices = {{QStringLiteral("DejaVuSans"), QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")}};
             s.fontFallbackNotice = QStringLiteral("이 기기에서 X 글꼴을 찾지 못해 시스템 기본 글꼴을 사용합니다.");
             s.updateRecipeSetting([] {}, State::RecipeSettingEffect::outputOnly);
             auto* list = h.panel->findChild<FontChoiceList*>();
             ASSERT_TRUE(list);
             EXPECT_TRUE(h.find<QLabel>(QStringLiteral("recipe-font-notice"))->isVisible());
             list->pickRow(1);
         },
         [](const State& s) {
             return s.fontPath == QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
                    && s.fontFamily == QStringLiteral("DejaVuSans") && !s.fontFallbackNotice;
         },
         true, true},
    };
    for (const auto& c : cases) {
        PanelHarness h;
        State& state = *h.fixture.state;
        const int undoBefore = h.undoCount();
        const int counterBefore = state.previewRequestCounter;
        c.act(h);
        EXPECT_TRUE(c.changed(state)) << c.control;
        EXPECT_EQ(h.undoCount() - undoBefore, c.undoEntry ? 1 : 0) << c.control;
        EXPECT_EQ(state.previewRequestCounter != counterBefore, c.preview) << c.control;
    }
}

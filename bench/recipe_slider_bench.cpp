// Slider drags on the recipe panel of a full workspace (2,000 library texts, 500 in the task, no PDFs): each
// of the five rows is dragged for three seconds, one new value every 16 ms as a pointer would give them.
// Reported per row: the mean cost of one step (the slider's value, the state's change and history, the
// panel's sync) and the longest time the event loop went without turning during the drag.
#include "stamp/event_loop_stall_probe.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/panel_slots.h"
#include "workspace/recipes/recipe_panel.h"
#include "workspace/recipes/setting_slider_row.h"
#include "workspace/workspace_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace dorvalink;

constexpr int kLibraryTexts = 2000;
constexpr int kTaskTexts = 500;
constexpr int kStepMs = 16;
constexpr int kDragMs = 3000;

std::shared_ptr<platform::InMemoryPreferencesStore> busyWorkspaceStore()
{
    QList<data::WatermarkContact> contacts;
    QStringList task;
    for (int i = 0; i < kLibraryTexts; ++i) {
        const QString id = QStringLiteral("c%1").arg(i);
        contacts << test::contactOf(id, QStringLiteral("수신인 %1 — 대외비 사본").arg(i));
        if (i < kTaskTexts)
            task << id;
    }
    return std::make_shared<platform::InMemoryPreferencesStore>(QMap<QString, platform::PreferenceValue>{
        {data::kContactLibraryKey, data::libraryStorageText(data::ContactLibrary(contacts, {}), task)},
        {data::kSamplesInitializedKey, true}});
}

struct DragFigures {
    double meanStepMs = 0;
    double longestGapMs = 0;
    int steps = 0;
};

// Drags the row's slider from one end towards the other in real time, one value every kStepMs.
DragFigures dragFor3Seconds(workspace::SettingSliderRow& row)
{
    QSlider* slider = row.slider();
    const int from = slider->minimum() + (slider->maximum() - slider->minimum()) / 10;
    const int to = slider->maximum() - (slider->maximum() - slider->minimum()) / 10;
    const int steps = kDragMs / kStepMs;
    DragFigures figures;
    qint64 stepNs = 0;
    tools::EventLoopStallProbe probe;
    slider->setSliderDown(true);
    QEventLoop loop;
    QTimer pointer;
    pointer.setTimerType(Qt::PreciseTimer);
    pointer.setInterval(kStepMs);
    QObject::connect(&pointer, &QTimer::timeout, [&] {
        QElapsedTimer clock;
        clock.start();
        slider->setSliderPosition(from + (to - from) * (figures.steps + 1) / steps);
        stepNs += clock.nsecsElapsed();
        if (++figures.steps == steps) {
            pointer.stop();
            loop.quit();
        }
    });
    pointer.start();
    loop.exec();
    slider->setSliderDown(false);
    figures.meanStepMs = double(stepNs) / figures.steps / 1e6;
    figures.longestGapMs = double(probe.longestStallMs());
    return figures;
}

void BM_SliderDrag(benchmark::State& state, const QString& key)
{
    test::WorkspaceFixture fixture(busyWorkspaceStore());
    fixture.start();
    workspace::WorkspaceScreenState& screen = *fixture.state;
    workspace::RecipePanel panel(screen.document(), screen.recipeController(), workspace::recipePanelInputs(screen));
    panel.resize(296, 900);
    panel.show();
    if (key.startsWith(QLatin1String("recipe-offset")))
        panel.findChild<QPushButton*>(QStringLiteral("recipe-advanced-toggle"))->click();
    QApplication::processEvents();
    auto* row = panel.findChild<workspace::SettingSliderRow*>(key);
    if (!row || fixture.state->document().library().contacts.size() != kLibraryTexts) {
        state.SkipWithError("the workspace or the row is missing");
        return;
    }
    DragFigures worst;
    double meanSum = 0;
    int drags = 0;
    for (auto _ : state) {
        const DragFigures figures = dragFor3Seconds(*row);
        meanSum += figures.meanStepMs;
        ++drags;
        worst.longestGapMs = std::max(worst.longestGapMs, figures.longestGapMs);
        state.SetIterationTime(kDragMs / 1000.0);
    }
    state.counters["mean_step_ms"] = meanSum / drags;
    state.counters["longest_gap_ms"] = worst.longestGapMs;
    state.counters["undo_entries"] = double(fixture.state->historyController().history().undoEntries().size());
}

BENCHMARK_CAPTURE(BM_SliderDrag, size, QStringLiteral("recipe-font-size"))->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SliderDrag, opacity, QStringLiteral("recipe-opacity"))->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SliderDrag, angle, QStringLiteral("recipe-angle"))->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SliderDrag, offset_x, QStringLiteral("recipe-offset-x"))->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SliderDrag, offset_y, QStringLiteral("recipe-offset-y"))->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

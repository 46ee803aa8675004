// The preview grid over twelve PDFs of the corpus, shown as the user sees it (620 × 900 panel, the real
// engine behind the preview service):
// - one settings change: the time until every tile in view shows its new first page, beside the budget of
//   180 ms + 300 ms per tile in view;
// - a scripted three-second slider drag (a value every 16 ms, pauses of 200 to 400 ms between strokes):
//   the longest time the event loop went without turning, and the renders started, kept and dropped.
#include "stamp/event_loop_stall_probe.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/panel_slots.h"
#include "workspace/preview/forwarding_preview_service.h"
#include "workspace/preview/preview_panel.h"
#include "workspace/services/workspace_services.h"
#include "workspace/workspace_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

using namespace dorvalink;

const char* const kCorpusFiles[] = {
    "text-1p-libreoffice-writer.pdf", "scan-1p-gutenberg-jpeg.pdf", "text-14p-tracemonkey.pdf",
    "pdf20-offset-start.pdf", "rotate-inherited-90.pdf", "form-libreoffice.pdf", "scan-1p-ccitt-epson.pdf",
    "boxes-nonzero-origin-3p.pdf", "xref-hybrid-30p.pdf", "rotate-0-90-180-270-360-arabic.pdf",
    "incremental-12rev-comments.pdf", "enc-aes256-owner-only.pdf",
};

// Counts the runs the loop starts; what it keeps is the state's generation.
class CountingPreviewService : public workspace::ForwardingPreviewService {
public:
    CountingPreviewService() : ForwardingPreviewService(workspace::makeEnginePreviewService({})) {}

    QCoro::Task<engine::PreviewResult> stampFirstPage(engine::PreviewStampRequest request, QString path,
                                                      engine::CancellationCheck isCancelled,
                                                      engine::EngineCancelGroupPtr engineCancel) override
    {
        ++started;
        return ForwardingPreviewService::stampFirstPage(std::move(request), std::move(path), std::move(isCancelled),
                                                        std::move(engineCancel));
    }

    int started = 0;
};

struct Grid {
    Grid()
        : service(std::make_shared<CountingPreviewService>()),
          workspace(test::emptyWorkspaceStore(), {},
                    [this](workspace::WorkspaceServices& services) {
                        services.previewService = service;
                        services.timers = workspace::eventLoopTimers();
                    })
    {
        workspace.start();
        auto& state = *workspace.state;
        const data::WatermarkContact shown = test::contactOf(QStringLiteral("shown"), QStringLiteral("대외비 홍길동"));
        state.task().replaceLibraryAndTask(data::ContactLibrary({shown}, {}), {});
        state.task().showContactInEditor(shown);
        QStringList paths;
        for (const char* name : kCorpusFiles)
            paths.append(QStringLiteral(DORVALINK_CORPUS_DIR "/") + QString::fromLatin1(name));
        state.sourcePdfs().listChecked(paths);
        panel = std::make_unique<workspace::PreviewPanel>(workspace::previewPanelInputs(state), new QWidget);
        panel->resize(620, 900);
        panel->show();
        state.previewScheduler().refresh();
    }

    workspace::WorkspaceScreenState& state() { return *workspace.state; }
    const workspace::PreviewScheduler& scheduler() { return workspace.state->previewScheduler(); }

    bool allVisibleCurrent()
    {
        const QStringList visible = state().previewView().visiblePaths();
        return std::all_of(visible.begin(), visible.end(),
                           [this](const QString& path) { return scheduler().hasResult(state().previewCacheKey(path)); });
    }
    bool settled() { return !scheduler().isRunning() && !scheduler().isPaused() && allVisibleCurrent(); }

    std::shared_ptr<CountingPreviewService> service;
    test::WorkspaceFixture workspace;
    std::unique_ptr<workspace::PreviewPanel> panel;
};

// Runs the event loop until `done` holds or `timeoutMs` passes. QTest::qWaitFor sleeps between its turns,
// which holds back the engine client's reads that the UI thread serves and so slows every preview down.
bool runEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(1);
    limit.start(timeoutMs);
    loop.exec();
    return done();
}

void BM_SettingsChangeUntilEveryTileIsNew(benchmark::State& bench)
{
    Grid grid;
    if (!runEventsUntil([&] { return grid.settled(); }, 300'000)) {
        bench.SkipWithError("the first previews did not finish");
        return;
    }
    // Every change is to a size not previewed before, so no tile is found in the cache.
    double size = 40;
    double worstMs = 0;
    for (auto _ : bench) {
        size += 1;
        QElapsedTimer clock;
        clock.start();
        grid.state().recipeController().updateRecipeSetting([size](data::WatermarkSettings& recipe) { recipe.fontSize = size; });
        (void)runEventsUntil([&] { return grid.settled(); }, 300'000);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        worstMs = std::max(worstMs, ms);
        bench.SetIterationTime(ms / 1000.0);
    }
    const int visible = int(grid.state().previewView().visiblePaths().size());
    bench.counters["tiles_in_view"] = visible;
    bench.counters["worst_ms"] = worstMs;
    bench.counters["budget_ms"] = 180.0 + 300.0 * visible;
}

void BM_SliderDragWithTheGridShown(benchmark::State& bench)
{
    Grid grid;
    if (!runEventsUntil([&] { return grid.settled(); }, 300'000)) {
        bench.SkipWithError("the first previews did not finish");
        return;
    }
    for (auto _ : bench) {
        const int startedBefore = grid.service->started;
        const int keptBefore = grid.scheduler().keptCount();
        tools::EventLoopStallProbe probe;
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QTimer pointer;
        pointer.setTimerType(Qt::PreciseTimer);
        int step = 0;
        int strokeSteps = 0;
        // Strokes of about half a second, then a pause of 200, 300 or 400 ms, for three seconds.
        QObject::connect(&pointer, &QTimer::timeout, [&] {
            if (clock.elapsed() >= 3000) {
                pointer.stop();
                grid.state().historyController().endSliderDrag();
                loop.quit();
                return;
            }
            const double fontSize = 20 + (step++ % 60);
            grid.state().recipeController().updateRecipeSetting([fontSize](data::WatermarkSettings& recipe) { recipe.fontSize = fontSize; });
            if (++strokeSteps == 30) {
                strokeSteps = 0;
                pointer.setInterval(200 + 100 * (step / 30 % 3));
            } else {
                pointer.setInterval(16);
            }
        });
        grid.state().historyController().beginSliderDrag();
        pointer.start(16);
        loop.exec();
        (void)runEventsUntil([&] { return grid.settled(); }, 300'000);
        const int started = grid.service->started - startedBefore;
        const int kept = grid.scheduler().keptCount() - keptBefore;
        bench.counters["longest_gap_ms"] = double(probe.longestStallMs());
        bench.counters["renders_started"] = started;
        bench.counters["renders_kept"] = kept;
        bench.counters["renders_dropped"] = started - kept;
        bench.SetIterationTime(3.0);
    }
}

BENCHMARK(BM_SettingsChangeUntilEveryTileIsNew)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SliderDragWithTheGridShown)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

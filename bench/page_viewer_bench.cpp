// The page viewer on the corpus's 352-page book, through the screen state's own callbacks and the real
// engine: how long a page takes from the request until its picture is decoded and shown, for pages near
// the first, the middle and the last on a first visit (the viewer open, one other page shown, each timed
// page one it has not shown yet), with the recipe's image output on and off; and a page the viewer still
// holds, shown again.
#include "workspace/document/workspace_document.h"
#include "workspace/preview/page_viewer_controller.h"
#include "workspace/workspace_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace dorvalink;

QString bookPath() { return QStringLiteral(DORVALINK_CORPUS_DIR "/large-352p-freeculture-linearized.pdf"); }

// Runs the event loop until the viewer shows `page` (or fails). The loop turns freely, as the app's does:
// the engine's reads are served on this thread, so a wait that sleeps between turns would time the sleeps.
bool shows(const workspace::PageViewerController& viewer, int page)
{
    const auto settled = [&] { return !viewer.isLoading() && (viewer.shownPageIndex() == page || viewer.errorText()); };
    if (!settled()) {
        QEventLoop loop;
        QObject::connect(&viewer, &workspace::PageViewerController::changed, &loop, [&] {
            if (settled())
                loop.quit();
        });
        QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return settled() && !viewer.errorText();
}

// A page far from every timed one, shown before the timing.
constexpr int kWarmUpPage = 100;

struct Workspace {
    Workspace(bool rasterize)
    {
        fixture.start();
        fixture.state->sourcePdfs().listChecked({bookPath()});
        data::WatermarkSettings recipe = fixture.state->document().recipe();
        recipe.rasterizePages = rasterize;
        fixture.state->applySettingsToScreen(recipe);
    }
    test::WorkspaceFixture fixture;
};

// The viewer is open on the book with its page count known and the stamp image made: one visit outside
// the timing.
struct OpenViewer {
    explicit OpenViewer(Workspace& workspace)
        : viewer(workspace.fixture.state->pageViewerCallbacks(bookPath()), kWarmUpPage),
          ready(shows(viewer, kWarmUpPage))
    {
    }
    workspace::PageViewerController viewer;
    bool ready;
};

void BM_ViewerFirstVisit(benchmark::State& state)
{
    const int target = int(state.range(0));
    Workspace workspace(state.range(1) != 0);
    OpenViewer open(workspace);
    if (!open.ready) {
        state.SkipWithError("the book did not open");
        return;
    }
    // Pages next to the target, walking inwards, so that every timed page is a first visit.
    const int step = target == 351 ? -1 : 1;
    int page = target;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        open.viewer.loadPage(page);
        if (!shows(open.viewer, page)) {
            state.SkipWithError("the page did not show");
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        page += step;
    }
}
BENCHMARK(BM_ViewerFirstVisit)
    ->ArgNames({"page", "image"})
    ->ArgsProduct({{0, 175, 351}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

void BM_ViewerCachedPage(benchmark::State& state)
{
    Workspace workspace(true);
    OpenViewer open(workspace);
    workspace::PageViewerController& viewer = open.viewer;
    viewer.loadPage(175);
    if (!open.ready || !shows(viewer, 175)) {
        state.SkipWithError("the book did not open");
        return;
    }
    viewer.loadPage(176);
    if (!shows(viewer, 176)) {
        state.SkipWithError("the page did not show");
        return;
    }
    int page = 176;
    for (auto _ : state) {
        page = page == 176 ? 175 : 176;
        viewer.loadPage(page); // shown before the call returns
        if (viewer.isLoading() || viewer.shownPageIndex() != page) {
            state.SkipWithError("the page was not cached");
            return;
        }
    }
}
BENCHMARK(BM_ViewerCachedPage)->Unit(benchmark::kMicrosecond);

} // namespace

// The bottom bar over 20 listed PDFs (1 to 20 MB each) and 500 task texts, on a screen state with the bar
// shown (offscreen):
// - one storage-estimate refresh (each file's size taken once with stat, none opened; the free-space query
//   answers at once, so the figure is the bar's own share);
// - the export button's tooltip built from the estimate fields (no file touched);
// - one resync of the whole bar, as after any change the bar follows.
#include "support/run_task.h"
#include "workspace/bottom_bar/workspace_bottom_bar.h"
#include "workspace/control/export_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/panel_slots.h"
#include "workspace/workspace_fixture.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace dorvalink;
using test::WorkspaceFixture;

constexpr int kPdfCount = 20;
constexpr int kTextCount = 500;

// The 20 files, written once per process (sparse: only their sizes matter).
const QStringList& sourceFiles()
{
    static QTemporaryDir folder;
    static const QStringList paths = [] {
        QStringList made;
        for (int i = 0; i < kPdfCount; ++i) {
            const QString path = folder.filePath(QStringLiteral("source-%1.pdf").arg(i));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(i + 1) * 1024 * 1024))
                qFatal("cannot write %s", qPrintable(path));
            made.append(path);
        }
        return made;
    }();
    return paths;
}

struct Workload {
    Workload()
    {
        fixture.freeBytes = [](const QString&) -> QCoro::Task<std::optional<std::int64_t>> {
            co_return 500'000'000'000;
        };
        fixture.start();
        auto& state = *fixture.state;
        QList<data::WatermarkContact> contacts;
        for (int i = 0; i < kTextCount; ++i)
            contacts.append(test::contactOf(QStringLiteral("c%1").arg(i), QStringLiteral("수신자 %1 님").arg(i)));
        QStringList ids;
        for (const data::WatermarkContact& contact : contacts)
            ids.append(contact.id);
        state.task().replaceLibraryAndTask(data::ContactLibrary(contacts, {}), ids);
        state.sourcePdfs().listChecked(sourceFiles());
        fixture.chooseOutputFolder(QStringLiteral("/tmp"));
        data::WatermarkSettings recipe = state.document().recipe();
        recipe.rasterizePages = false;
        state.applySettingsToScreen(recipe);
    }
    WorkspaceFixture fixture;
};

void BM_StorageEstimateRefresh(benchmark::State& run)
{
    Workload work;
    for (auto _ : run)
        test::runTask(work.fixture.state->refreshStorageEstimate());
    if (work.fixture.state->exportController().sourceBytesEstimate() != qint64(kPdfCount) * (kPdfCount + 1) / 2 * 1024 * 1024)
        run.SkipWithError("the estimate did not sum the files");
}
BENCHMARK(BM_StorageEstimateRefresh)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ExportButtonTooltip(benchmark::State& run)
{
    Workload work;
    test::runTask(work.fixture.state->refreshStorageEstimate());
    for (auto _ : run)
        benchmark::DoNotOptimize(work.fixture.state->exportButtonTooltip());
}
BENCHMARK(BM_ExportButtonTooltip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BottomBarResync(benchmark::State& run)
{
    Workload work;
    test::runTask(work.fixture.state->refreshStorageEstimate());
    workspace::WorkspaceBottomBar bar(workspace::bottomBarInputs(*work.fixture.state));
    bar.resize(760, 46);
    bar.show();
    QCoreApplication::processEvents();
    for (auto _ : run) {
        bar.sync();
        bar.repaint();
    }
}
BENCHMARK(BM_BottomBarResync)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

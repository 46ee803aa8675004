// One output of the export's stamp run, side by side on the two roads in one run: the usual road (open,
// stamp annotation, uncompressed save, the form patch, final open and save) and the road of a source the
// run keeps parsed (one engine request per output). Each iteration makes one output in memory; the kept
// source's parse is made before the timing starts, as the first output of a run makes it. The counters
// give the UI-thread crossings per output.
#include "engine/pdf_engine_client.h"
#include "engine/run/kept_stamp_source.h"
#include "engine/run/stamp_pdf.h"
#include "support/run_task.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace dorvalink;

const char* const kSources[] = {"text-14p-tracemonkey.pdf", "large-352p-freeculture-linearized.pdf"};

QByteArray stampOnce(const QString& path, const std::shared_ptr<engine::PdfInputCache>& cache,
                     const std::shared_ptr<engine::KeptStampSource>& kept, int output)
{
    engine::StampPdfOptions options;
    options.keptSource = kept;
    engine::StampSettings settings;
    settings.fontSize = 30;
    return test::runTask(engine::stampPdf(engine::PdfStampEngine{}, cache, path, settings, {}, std::nullopt,
                                          QStringLiteral("Recipient %1 · CONFIDENTIAL").arg(output), std::move(options)));
}

void stampOutputs(benchmark::State& state, bool keepTheSource)
{
    const QString path = QStringLiteral(DORVALINK_CORPUS_DIR "/") + kSources[state.range(0)];
    state.SetLabel(kSources[state.range(0)]);
    auto cache = std::make_shared<engine::PdfInputCache>();
    auto kept = keepTheSource ? std::make_shared<engine::KeptStampSource>() : nullptr;
    int output = 0;
    stampOnce(path, cache, kept, output++);
    auto& client = engine::PdfEngineClient::shared();
    const std::int64_t crossingsBefore = client.uiThreadCrossings();
    for (auto _ : state)
        benchmark::DoNotOptimize(stampOnce(path, cache, kept, output++));
    state.counters["crossings"] =
        benchmark::Counter(double(client.uiThreadCrossings() - crossingsBefore), benchmark::Counter::kAvgIterations);
    // The kept parse goes without being waited for: the event loop turns until the engine has let go of it.
    kept.reset();
    while (client.routeCount() != 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void BM_UsualRoad(benchmark::State& state) { stampOutputs(state, false); }
BENCHMARK(BM_UsualRoad)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_KeptSource(benchmark::State& state) { stampOutputs(state, true); }
BENCHMARK(BM_KeptSource)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace

// How long the live preview of a long document takes once its stamp image is cached: the first page of a
// 352-page book stamped as the export would (one page kept) and rendered to PNG.
#include "data/watermark_settings.h"
#include "engine/run/preview_stamp.h"
#include "support/run_task.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace {

using namespace dorvalink;

engine::PreviewResult runPreview(const QString& path, std::optional<int> page)
{
    engine::PreviewStampRequest request;
    request.text = QStringLiteral("CONFIDENTIAL 홍길동");
    request.recipe = data::defaultWatermarkSettings();
    const engine::CancellationCheck never;
    return test::runTask(engine::runPreviewStamp(engine::PdfStampEngine{}, request, path, never, page));
}

QString bookPath() { return QStringLiteral(DORVALINK_CORPUS_DIR "/large-352p-freeculture-linearized.pdf"); }

void BM_FirstPagePreviewOfABook(benchmark::State& state)
{
    if (runPreview(bookPath(), std::nullopt).errorText) // fills the stamp-image cache, outside the timing
        state.SkipWithError("the preview failed");
    for (auto _ : state)
        benchmark::DoNotOptimize(runPreview(bookPath(), std::nullopt));
}
BENCHMARK(BM_FirstPagePreviewOfABook)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ViewerPageOfABook(benchmark::State& state)
{
    const int page = int(state.range(0));
    runPreview(bookPath(), page);
    for (auto _ : state)
        benchmark::DoNotOptimize(runPreview(bookPath(), page));
}
BENCHMARK(BM_ViewerPageOfABook)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Stamp image timings: a cached stamp, and a new three-line 40 pt stamp turned by -45 degrees (system
// default font chain as a PNG and as the planes an export embeds, and a selected font file with a CJK
// fallback).
#include "engine/fonts/font_file_reader.h"
#include "engine/stamp/stamp_image_renderer.h"
#include "support/run_task.h"

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>


using namespace dorvalink::engine;
using dorvalink::test::runTask;

namespace {

const QString kThreeLines = QStringLiteral("홍길동 귀하 · Kim Gil-dong\n대외비 CONFIDENTIAL 社外秘\n2026-12-17 배포본 %1");

StampImageStyle benchStyle()
{
    StampImageStyle style;
    style.fontSize = 40;
    style.rotationDegrees = -45;
    style.opacity = 0.3;
    return style;
}

void BM_CachedStamp(benchmark::State& state)
{
    StampImageCaches caches;
    const StampImageStyle style = benchStyle();
    const QString text = kThreeLines.arg(0);
    runTask(prepareStampImage(caches, text, style, {}));
    for (auto _ : state)
        benchmark::DoNotOptimize(runTask(prepareStampImage(caches, text, style, {})).pngBytes.size());
}
BENCHMARK(BM_CachedStamp)->Unit(benchmark::kMicrosecond);

void BM_NewStampSystemDefault(benchmark::State& state)
{
    StampImageCaches caches;
    const StampImageStyle style = benchStyle();
    runTask(prepareStampImage(caches, kThreeLines.arg(-1), style, {})); // loads the default chain once
    int serial = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(runTask(prepareStampImage(caches, kThreeLines.arg(++serial), style, {})).pngBytes.size());
}
BENCHMARK(BM_NewStampSystemDefault)->Unit(benchmark::kMillisecond);

// The same stamp in the form a PDF export embeds: deflated colour and alpha planes instead of a PNG.
void BM_NewStampPlanesSystemDefault(benchmark::State& state)
{
    StampImageCaches caches;
    const StampImageStyle style = benchStyle();
    runTask(prepareStampImage(caches, kThreeLines.arg(-1), style, {}, StampImageForm::planes));
    int serial = 0;
    for (auto _ : state) {
        const StampImage stamp = runTask(prepareStampImage(caches, kThreeLines.arg(++serial), style, {}, StampImageForm::planes));
        benchmark::DoNotOptimize(stamp.planes.rgb.size());
    }
}
BENCHMARK(BM_NewStampPlanesSystemDefault)->Unit(benchmark::kMillisecond);

void BM_NewStampSelectedFontWithFallback(benchmark::State& state)
{
    StampImageCaches caches;
    const StampImageStyle style = benchStyle();
    const auto primary = readFontFile(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"));
    const auto fallback = readFontFile(QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"));
    if (!primary || !fallback) {
        state.SkipWithError("DejaVu Serif or Noto Sans CJK is not installed");
        return;
    }
    StampFontInputs fonts;
    fonts.preparedFonts = PreparedFonts(primary->bytes, fallback->bytes);
    runTask(prepareStampImage(caches, kThreeLines.arg(-1), style, fonts));
    int serial = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(runTask(prepareStampImage(caches, kThreeLines.arg(++serial), style, fonts)).pngBytes.size());
}
BENCHMARK(BM_NewStampSelectedFontWithFallback)->Unit(benchmark::kMillisecond);

} // namespace

// How long one translation takes for the three kinds of text a screen shows on every repaint.
#include "localization/korean_translation.h"
#include "localization/language_tags.h"

#include <benchmark/benchmark.h>

namespace {

using dorvalink::shell::localeFromTag;
using dorvalink::shell::translateKoreanText;

void translate(benchmark::State& state, const QString& text)
{
    const QLocale english = *localeFromTag(QStringLiteral("en"));
    translateKoreanText(english, text); // the data is parsed once, outside the timing
    for (auto _ : state)
        benchmark::DoNotOptimize(translateKoreanText(english, text));
}

void BM_ExactText(benchmark::State& state)
{
    translate(state, QStringLiteral("PDF를 처리하지 못했어요. 원본 파일과 설정을 확인해 주세요."));
}

void BM_LastPatternRow(benchmark::State& state)
{
    translate(state, QStringLiteral("12개"));
}

void BM_UnknownText(benchmark::State& state)
{
    translate(state, QStringLiteral("어느 표에도 없는 꽤 긴 한국어 문장입니다. 그대로 돌아와야 합니다."));
}

BENCHMARK(BM_ExactText);
BENCHMARK(BM_LastPatternRow);
BENCHMARK(BM_UnknownText);

} // namespace

BENCHMARK_MAIN();

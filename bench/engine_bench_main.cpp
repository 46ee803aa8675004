// The entry of the benchmarks that drive the stamping engine without a screen: page buffers kept for reuse
// as the app keeps them, and an offscreen Qt unless a platform is asked for.
#include "platform/page_memory_reuse.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    dorvalink::platform::keepPageBuffersForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

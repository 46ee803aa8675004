// How soon a stop ends a stamp run while the engine is busy with a 100 MiB source: the stop comes a moment
// after the engine's open of the source, or its save of the stamped document, has started, and the time
// measured runs from the stop to the run's end (the run's engine job is cancelled where it stands).
#include "engine/engine_cancel_group.h"
#include "engine/run/stamp_pdf.h"
#include "export/export_stage_recorder.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

using namespace dorvalink;
using engine::PdfExportStage;

constexpr int kPages = 1600;
constexpr int kContentBytes = 64 * 1024; // per page: 1600 × 64 KiB ≈ 100 MiB

// A plain PDF of kPages pages, each with an uncompressed content stream of kContentBytes.
QByteArray largePdf()
{
    QByteArray pdf("%PDF-1.7\n");
    std::vector<qint64> offsets;
    auto begin = [&] { offsets.push_back(pdf.size()); };
    begin();
    pdf += "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n";
    begin();
    pdf += "2 0 obj << /Type /Pages /Count " + QByteArray::number(kPages) + " /Kids [";
    for (int page = 0; page < kPages; ++page)
        pdf += QByteArray::number(3 + 2 * page) + " 0 R ";
    pdf += "] >> endobj\n";
    const QByteArray line("0.5 g 10 10 20 20 re f\n");
    QByteArray content;
    while (content.size() + line.size() <= kContentBytes)
        content += line;
    for (int page = 0; page < kPages; ++page) {
        begin();
        pdf += QByteArray::number(3 + 2 * page) + " 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents "
             + QByteArray::number(4 + 2 * page) + " 0 R >> endobj\n";
        begin();
        pdf += QByteArray::number(4 + 2 * page) + " 0 obj << /Length " + QByteArray::number(content.size()) + " >> stream\n"
             + content + "\nendstream endobj\n";
    }
    const qint64 xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(qsizetype(offsets.size()) + 1) + "\n0000000000 65535 f \n";
    for (const qint64 offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer << /Size " + QByteArray::number(qsizetype(offsets.size()) + 1) + " /Root 1 0 R >>\nstartxref\n"
         + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

const QString& sourcePath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("large.pdf"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(largePdf()) < 0)
            qFatal("cannot write the benchmark's source");
        return file;
    }();
    return path;
}

// Milliseconds from the stop to the run's end; the stop comes `delayMs` after `stage` starts.
double stopToEndMs(PdfExportStage stage, int delayMs)
{
    const auto engineCancel = std::make_shared<engine::EngineCancelGroup>();
    auto stopped = std::make_shared<bool>(false);
    auto stopClock = std::make_shared<QElapsedTimer>();
    const auto recorder = std::make_shared<exporting::ExportStageRecorder>(0, [=](PdfExportStage started) {
        if (started != stage || *stopped)
            return;
        QTimer::singleShot(delayMs, [=] {
            *stopped = true;
            stopClock->start();
            engineCancel->cancel();
        });
    });
    engine::StampPdfOptions options;
    options.recorder = recorder;
    options.engineCancel = engineCancel;
    engine::StampSettings settings;
    settings.anchor = engine::WatermarkAnchor::topLeft;
    const engine::CancellationCheck isCancelled = [stopped] { return *stopped; };
    try {
        test::runTask(engine::stampPdf(engine::PdfStampEngine{}, nullptr, sourcePath(), settings, isCancelled,
                                       std::nullopt, QStringLiteral("CONFIDENTIAL"), std::move(options)));
    } catch (...) {
    }
    return stopClock->isValid() ? double(stopClock->nsecsElapsed()) / 1e6 : -1;
}

void stopDuring(benchmark::State& state, PdfExportStage stage)
{
    const int delayMs = int(state.range(0));
    double worst = 0;
    for (auto _ : state) {
        const double ms = stopToEndMs(stage, delayMs);
        if (ms < 0) {
            state.SkipWithError("the run ended before the stop");
            return;
        }
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["worst_ms"] = worst;
}

void BM_StopDuringTheSourceOpen(benchmark::State& state) { stopDuring(state, PdfExportStage::inputParse); }
BENCHMARK(BM_StopDuringTheSourceOpen)->Arg(20)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StopDuringTheCompositeSave(benchmark::State& state) { stopDuring(state, PdfExportStage::compositeSave); }
BENCHMARK(BM_StopDuringTheCompositeSave)->Arg(20)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StopDuringTheFinalSave(benchmark::State& state) { stopDuring(state, PdfExportStage::finalCompressEncrypt); }
BENCHMARK(BM_StopDuringTheFinalSave)->Arg(20)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

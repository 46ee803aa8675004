// What the engine's channels cost: open + save of a large PDF streamed through the read and write
// channels, side by side with qpdf's own command line reading and rewriting the same file from disk, and
// the resident memory of opening and saving a 128 MiB PDF. The PDFs are made here, in a temporary folder.

#include "engine/pdf_editor.h"
#include "support/run_task.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace dorvalink::engine;
using dorvalink::test::runTask;

// A PDF of `pages` pages, each drawing one image whose data (`imageBytes` random bytes declared as JPEG)
// nobody decodes: the shape of a scanned document.
void writeScanLikePdf(const QString& path, int pages, std::size_t imageBytes)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    std::vector<std::size_t> offsets;
    std::size_t written = 0;
    // All output goes through here so that written stays the exact byte position; the
    // cross-reference table is built from it, and a direct write to the stream would shift every
    // later offset.
    auto emit = [&](const std::string& text) {
        out << text;
        written += text.size();
    };
    // A fixed seed gives the same file contents on every run, which keeps results comparable.
    std::mt19937 random(42);
    std::string image(imageBytes, '\0');
    auto object = [&](int number, const std::string& body) {
        // Indexed by object number, so slot 0 stays unused and objects may be written in any
        // order.
        offsets.resize(std::max<std::size_t>(offsets.size(), static_cast<std::size_t>(number) + 1));
        offsets[static_cast<std::size_t>(number)] = written;
        emit(std::to_string(number) + " 0 obj\n" + body + "\nendobj\n");
    };
    emit("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n");
    std::string kids;
    // Objects 1 and 2 are the catalog and the page tree; each page then takes three numbers for
    // itself, its content and its image. Page index 2 gets 9, 10 and 11.
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(3 + 3 * i) + " 0 R ";
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    const std::string content = "q 595 0 0 842 0 0 cm /Im0 Do Q\n";
    for (int i = 0; i < pages; ++i) {
        const int page = 3 + 3 * i;
        object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Im0 " +
                         std::to_string(page + 2) + " 0 R >> >> /Contents " + std::to_string(page + 1) + " 0 R >>");
        object(page + 1, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
        // New bytes for each page, so the images can neither be merged as duplicates nor shrink
        // under compression.
        for (auto& c : image)
            c = static_cast<char>(random());
        object(page + 2, "<< /Type /XObject /Subtype /Image /Width 2480 /Height 3508 /ColorSpace /DeviceRGB "
                         "/BitsPerComponent 8 /Filter /DCTDecode /Length " +
                             std::to_string(image.size()) + " >>\nstream\n" + image + "\nendstream");
    }
    // Taken before the table is written, because startxref must point at its first byte.
    const std::size_t xref = written;
    emit("xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n");
    char line[32];
    for (std::size_t n = 1; n < offsets.size(); ++n) {
        // The format requires entries of exactly 20 bytes: ten digits, a space, five digits, a
        // space, the letter n, a space and a newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[n]);
        emit(line);
    }
    emit("trailer\n<< /Size " + std::to_string(offsets.size()) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n");
}

// Open + save + dispose through the client; answers the output's size.
QCoro::Task<qint64> openAndSave(QString path, EditorSaveOptions options)
{
    PdfEngineClient& client = PdfEngineClient::shared();
    PdfEditorPtr editor = co_await openPdfEditor(client, std::make_shared<FileDataSource>(path), std::nullopt);
    // The output is collected in memory with a bound of 1 GiB, so a larger test file needs a
    // larger bound.
    auto sink = std::make_shared<BoundedBytesSink>(std::int64_t{1} << 30);
    co_await savePdfEditor(client, editor, sink, options);
    co_await disposePdfEditor(client, editor);
    co_return sink->takeSinkBytes().size();
}

// Makes the file for a size on first use and reuses it afterwards. The returned reference stays
// valid because std::map does not move its entries when others are added, and the static folder
// keeps the files until the process exits.
const QString& bigPdf(int mebibytes)
{
    static QTemporaryDir dir;
    static std::map<int, QString> made;
    auto& path = made[mebibytes];
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("big-%1.pdf").arg(mebibytes));
        writeScanLikePdf(path, mebibytes, std::size_t{1} << 20); // one MiB image per page
    }
    return path;
}

void BM_QpdfCommandLineRewrite(benchmark::State& state)
{
    const QString& input = bigPdf(static_cast<int>(state.range(0)));
    const QString output = input + QStringLiteral(".qpdf-out.pdf");
    for (auto _ : state) {
        // Timed by hand around the child process alone, and reported through SetIterationTime.
        const auto start = std::chrono::steady_clock::now();
        QProcess::execute(QStringLiteral("qpdf"), {input, output});
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(state.iterations() * QFile(input).size());
}

void BM_EngineOpenSaveThroughChannels(benchmark::State& state)
{
    const QString& input = bigPdf(static_cast<int>(state.range(0)));
    EditorSaveOptions options;
    // The second number of each Args pair: {100, 0} saves without compression and {100, 1} with
    // it.
    options.compress = state.range(1) != 0;
    options.garbageCollect = true;
    qint64 size = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        size = runTask(openAndSave(input, options));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(state.iterations() * QFile(input).size());
    state.counters["output_MiB"] = static_cast<double>(size) / (1 << 20);
}

// Answers the peak resident size in KiB, or 0 if the line is absent. From "VmHWM:   204800 kB",
// mid(6) drops the label, and trimming and splitting leave 204800.
long residentPeakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

void BM_EngineOpenSaveResidentMemory(benchmark::State& state)
{
    // Made before the loop, so that the work of building the file comes ahead of the reset of the
    // peak.
    const QString& input = bigPdf(128);
    EditorSaveOptions options;
    double ratio = 0;
    for (auto _ : state) {
        // Resets the peak resident size, so the figure is this open + save alone.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        // QFile buffers writes, so the file must be closed before the run for the reset to take
        // effect in time.
        clear.close();
        runTask(openAndSave(input, options));
        // The peak is in KiB and the file size in bytes, hence the 1024: a peak of 262144 KiB for
        // a file of 128 MiB gives 2.0.
        ratio = static_cast<double>(residentPeakKiB()) * 1024 / static_cast<double>(QFile(input).size());
    }
    state.counters["peak_rss_per_file_size"] = ratio;
    state.counters["file_MiB"] = static_cast<double>(QFile(input).size()) / (1 << 20);
}

// UseManualTime makes the benchmark report the times passed to SetIterationTime; the engine case
// below does the same, so both are measured alike.
BENCHMARK(BM_QpdfCommandLineRewrite)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngineOpenSaveThroughChannels)
    ->Args({100, 0})
    ->Args({100, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// One iteration is enough, as the counter keeps only the last ratio.
BENCHMARK(BM_EngineOpenSaveResidentMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

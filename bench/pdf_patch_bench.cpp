// The stamp form patch on a large engine save: 2,000 pages and about 100 MiB of page content, the size of
// document the export meets at the top of its range. The input is generated once, in memory.
#include "engine/pdf/raster_page_geometry.h"
#include "engine/pdf/watermark_stamp_patch.h"
#include "support/classic_pdf.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <string>
#include <vector>

namespace {

// Both the page tree and the placement list are sized by this count, so the page count passed to
// the patch always matches the document.
constexpr int kPages = 2000;
constexpr std::size_t kContentBytesPerPage = 52'000;

// An uncompressed rewrite with one classic table and the engine's stamp last on page 0's annotations.
QByteArray largeEngineSave()
{
    std::string content;
    // Whole 81-byte lines are appended until the minimum is reached: 642 lines give 52,002 bytes a
    // page, about 99 MiB over 2,000 pages.
    while (content.size() < kContentBytesPerPage)
        content += "0 0 m 595 842 l S 1 0 0 1 12.5 30.25 cm BT /F1 12 Tf (A line of page text) Tj ET\n";

    std::vector<std::string> objects;
    std::string kids;
    // Objects are referred to by their position in the list, counted from 1. Five shared objects
    // come first, so page i is object 6 + 2i and its content 7 + 2i; page 1999 is 4004 with
    // content 4005. Adding a shared object means raising this number.
    const int firstPage = 6;
    for (int i = 0; i < kPages; ++i)
        kids += std::to_string(firstPage + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
    objects.push_back("<< /Type /Annot /Subtype /Stamp /Name /ImageStamp /F 4 /Rect [0 0 300 100] /AP << /N 4 0 R >> >>");
    // The length of 31 counts the newline after Q, so editing the drawing operators means
    // recounting it.
    objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 300 100] /Resources << /XObject << /Im0 5 0 R >> >> "
                      "/Length 31 >>\nstream\nq 300 0 0 100 0 0 cm /Im0 Do Q\nendstream");
    // One RGB pixel at 8 bits per component needs exactly three bytes; the newline before
    // endstream is not counted.
    objects.push_back("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                      "/Length 3 >>\nstream\nabc\nendstream");
    for (int i = 0; i < kPages; ++i) {
        const int contentsNumber = firstPage + 2 * i + 1;
        std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 << "
                           "/Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> /Contents "
            + std::to_string(contentsNumber) + " 0 R";
        if (i == 0)
            page += " /Annots [3 0 R]";
        objects.push_back(page + " >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    }

    return dorvalink::test::classicPdf(objects);
}

// Built on the first call and then shared by both benchmarks, which call it ahead of their loops
// to keep the generation out of the timing.
const QByteArray& input()
{
    static const QByteArray bytes = largeEngineSave();
    return bytes;
}

void BM_FlattenWatermarkStamp(benchmark::State& state)
{
    const QByteArray& bytes = input();
    // One identical placement per page: the 300 by 100 stamp centred on a 595 by 842 page, as (595
    // - 300) / 2 = 147.5 and (842 - 100) / 2 = 371.
    const std::vector<dorvalink::engine::StampPlacement> placements(kPages, {300, 100, 147.5, 371});
    for (auto _ : state) {
        QByteArray output = dorvalink::engine::flattenWatermarkStamp(bytes, kPages, placements);
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["input_MiB"] = double(bytes.size()) / (1024.0 * 1024.0);
    // Throughput is counted in input bytes, whatever the size of the output.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_FlattenWatermarkStamp)->Unit(benchmark::kMillisecond);

void BM_ReadPageGeometries(benchmark::State& state)
{
    const QByteArray& bytes = input();
    for (auto _ : state)
        benchmark::DoNotOptimize(dorvalink::engine::readPageGeometries(bytes).size());
}
BENCHMARK(BM_ReadPageGeometries)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

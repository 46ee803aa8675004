/*
 * Turns generated and corpus PDFs into image-only PDFs and checks page geometry, pixels, size
 * limits, progress, and what remains after a stop. rasterize() covers the plain runs; tests that
 * follow the stages call rasterizePdfPages themselves with an ExportStageRecorder. Reads by the
 * renderer go to the hook in force: the recorder's during a run, the one a test installed before
 * and after it. That is how work still running after a run is noticed. Engine handles must be back
 * at zero after success and failure alike.
 */
#include "engine/run/page_rasterizer.h"

#include "common/async.h"
#include "common/errors.h"
#include "engine/pdf_errors.h"
#include "engine/render/render_document.h"
#include "export/export_stage_recorder.h"
#include "stamprun_fixtures.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

using namespace dorvalink;
using namespace dorvalink::engine;
using dorvalink::exporting::ExportStageRecorder;
using dorvalink::test::runTask;

namespace {

// Runs without a recorder; an exception from the run comes out of this call.
QByteArray rasterize(const QByteArray& pdf, int dpi, RasterProgress progress = {}, CancellationCheck cancel = {})
{
    return runTask(rasterizePdfPages(PdfStampEngine{}, pdf, dpi, nullptr, std::move(progress), std::move(cancel)));
}

// Empty when the run succeeds. Exceptions other than PdfLimitException pass through and fail the
// test.
std::optional<PdfLimitReason> limitReasonOf(const QByteArray& pdf, int dpi)
{
    try {
        rasterize(pdf, dpi);
    } catch (const PdfLimitException& limit) {
        return limit.reason();
    }
    return std::nullopt;
}

// There are 72 points to the inch, and a partial pixel counts as a whole one: 842 points at 150
// dpi are 1754.17, so 1755 pixels.
int pixels(double points, int dpi) { return int(std::ceil(points * dpi / 72)); }

// The RGB samples of a rendered page, taken pixel by pixel.
QByteArray rgbSamplesOf(const QImage& page)
{
    // Widened before multiplying so that a large page does not overflow int. The loops write every
    // byte, so the buffer may start uninitialised.
    QByteArray rgb(qsizetype(page.width()) * page.height() * 3, Qt::Uninitialized);
    char* out = rgb.data();
    for (int y = 0; y < page.height(); ++y) {
        // Fetched for each row, since rows may be padded. Reading them as QRgb needs an image with
        // 32 bits per pixel.
        const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            *out++ = char(qRed(row[x]));
            *out++ = char(qGreen(row[x]));
            *out++ = char(qBlue(row[x]));
        }
    }
    return rgb;
}

} // namespace

TEST(RasterLimits, PixelSizesEstimatesAndTheLargestPage)
{
    // 612 × 150 / 72 is exactly 1275; a tenth of a point more gives 1275.2 and rounds up to 1276.
    EXPECT_EQ(rasterPixelSize(612, 792, 150).width, 1275);
    EXPECT_EQ(rasterPixelSize(612.1, 792, 150).width, 1276);
    const auto letter = rasterPixelSize(612, 792, 300);
    // 2550 × 3300 pixels. The estimate on the next line comes to about 17 bytes for each pixel.
    EXPECT_EQ(letter.width * letter.height, 8'415'000);
    EXPECT_EQ(renderMemoryEstimate(8'415'000), 144'119'008);
    EXPECT_NO_THROW(checkRasterPixelLimits(letter.width, letter.height, kPdfMemoryBudget));

    // 3507.9 × 4960.6 rounds up to 3508 × 4961, about 17.4 million pixels and over the budget. The
    // same page at 150 dpi has 1754 × 2481, about 4.4 million, and passes.
    const auto a3 = rasterPixelSize(841.89, 1190.55, 300);
    EXPECT_EQ(a3.width, 3508);
    EXPECT_EQ(a3.height, 4961);
    EXPECT_EQ(renderMemoryEstimate(a3.width * a3.height), 296'934'664);
    EXPECT_THROW(checkRasterPixelLimits(a3.width, a3.height, kPdfMemoryBudget), PdfLimitException);
    const auto a3Low = rasterPixelSize(841.89, 1190.55, 150);
    EXPECT_NO_THROW(checkRasterPixelLimits(a3Low.width, a3Low.height, kPdfMemoryBudget));

    // The largest pixel count the budget takes; one pixel more is refused on the next line.
    EXPECT_NO_THROW(checkRasterPixelLimits(11'779'789, 1, kPdfMemoryBudget));
    EXPECT_THROW(checkRasterPixelLimits(11'779'790, 1, kPdfMemoryBudget), PdfLimitException);
    // An empty page is refused too, though it would need no pixel memory.
    EXPECT_THROW(checkRasterPixelLimits(0, 10, kPdfMemoryBudget), PdfLimitException);
    EXPECT_THROW(checkRasterPixelLimits(40'000'001, 1, kPdfMemoryBudget), PdfLimitException);
}

TEST(RasterizePdfPages, RefusesAResolutionOtherThan150Or300BeforeAnyWork)
{
    try {
        // The bytes are no PDF, so any step that read them before the dpi check would fail with a
        // different error.
        rasterize("not even a PDF", 200);
        FAIL() << "a dpi of 200 was accepted";
    } catch (const ArgumentError& error) {
        EXPECT_TRUE(error.message().contains("dpi"));
        EXPECT_TRUE(error.message().contains("200"));
    }
}

TEST(RasterizePdfPages, GivesOneImagePerPageWithTheSourceGeometry)
{
    test::TempDir dir;
    const QByteArray source = test::makePdf({{612, 792, 0}, {595, 842, 90}});
    std::vector<std::pair<int, int>> progress;
    const QByteArray imagePdf = rasterize(source, 150, [&](int done, int total) { progress.emplace_back(done, total); });

    // Reported once for each page, with the count done so far and the total.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
    EXPECT_TRUE(imagePdf.startsWith("%PDF-1.7"));
    const QString path = dir.writeFile("image.pdf", imagePdf);
    EXPECT_TRUE(test::qpdfCheckPasses(path));
    EXPECT_TRUE(test::extractText(path).trimmed().isEmpty()) << "image-only pages carry no text";

    const auto pages = test::inspectPages(path);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].rotate, 0);
    EXPECT_DOUBLE_EQ(pages[0].mediaWidth, 612);
    EXPECT_EQ(pages[0].images, (std::vector<std::pair<int, int>>{{1275, 1650}}));
    // The rotated page is rendered as displayed (landscape) and turned back by its /Rotate.
    EXPECT_EQ(pages[1].rotate, 90);
    EXPECT_DOUBLE_EQ(pages[1].mediaWidth, 595);
    EXPECT_DOUBLE_EQ(pages[1].mediaHeight, 842);
    // Width and height trade places on the quarter turn: 842 points give 1755 pixels across, and
    // 595 give 1240 down.
    EXPECT_EQ(pages[1].images, (std::vector<std::pair<int, int>>{{pixels(842, 150), pixels(595, 150)}}));
    EXPECT_EQ(test::liveEngineHandles(), 0);
}

TEST(RasterizePdfPages, EveryImageHoldsExactlyThePixelsItsPageRendersTo)
{
    // Scanned images with form fields, every quarter turn, and pages of different sizes one after another:
    // each page's image, decoded, is the renderer's own picture of that page, drawn here one page at a time.
    struct Case { const char* file; int dpi; };
    const Case cases[] = {
        {"scan-8p-jbig2-ocr-layer.pdf", 150},
        {"rotate-0-90-180-270-360-arabic.pdf", 150},
        {"boxes-nonzero-origin-3p.pdf", 300},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        QFile file(test::corpusFile(c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.file;
        const QByteArray source = file.readAll();
        const QString path = dir.writeFile(QStringLiteral("image.pdf"), rasterize(source, c.dpi));
        const auto images = test::decodedPageImages(path);
        const auto facts = test::inspectPages(path);

        // The reference is drawn from the normalised source, because the renderer alone leaves
        // form fields blank and would differ from the image.
        const auto document = runTask(RenderDocument::open(runTask(normalizePdfForRaster(PdfStampEngine{}, source))));
        ASSERT_EQ(int(images.size()), document->pageCount()) << c.file;
        for (int page = 0; page < document->pageCount(); ++page) {
            ASSERT_EQ(images[size_t(page)].size(), 1u) << c.file << " page " << page + 1;
            // Takes the size from the embedded image, so the reference has the same number of
            // samples and can be compared byte for byte.
            const auto [width, height] = facts[size_t(page)].images.at(0);
            const QImage rendered = runTask(document->renderPage(page, QSize(width, height)));
            // Compared inside EXPECT_TRUE, so a mismatch prints the file and page and not the
            // pixel data.
            EXPECT_TRUE(images[size_t(page)][0] == rgbSamplesOf(rendered)) << c.file << " page " << page + 1;
        }
    }
    EXPECT_EQ(test::liveEngineHandles(), 0);
}

TEST(RasterizePdfPages, KeepsWhatFormFieldsShow)
{
    test::FixturePage page{300, 200};
    page.formField = true;
    const QByteArray imagePdf = rasterize(test::makePdf({page}), 150);

    // The field's value sits in the rectangle 72..300 × 72..100 of the page; the renderer alone would
    // leave that area white.
    const auto document = runTask(RenderDocument::open(imagePdf));
    // One pixel to a point, so page coordinates can be used as pixel positions.
    const QImage picture = runTask(document->renderPage(0, QSize(300, 200)));
    int dark = 0;
    // PDF heights count from the bottom and image rows from the top, so 72..100 on a page 200 high
    // becomes rows 100 to 127.
    for (int y = 200 - 100; y < 200 - 72; ++y)
        for (int x = 72; x < 300; ++x)
            dark += qGray(picture.pixel(x, y)) < 128;
    EXPECT_GT(dark, 20);
}

TEST(RasterizePdfPages, RefusesOversizedPagesBeforeRendering)
{
    test::FixturePage heavyImages{100, 100};
    // 8000 × 8000 pixels at four bytes each. The page itself is only 209 pixels square at 150 dpi,
    // so the declared image alone can break the limit.
    heavyImages.declaredImageSide = 8000; // 256 MB once decoded
    EXPECT_EQ(limitReasonOf(test::makePdf({heavyImages}), 150), PdfLimitReason::embeddedDecode);

    EXPECT_EQ(limitReasonOf(test::makePdf({{841.89, 1190.55}}), 300), PdfLimitReason::pagePixels);
    QFile huge(test::corpusFile("huge-1p-116in-jbig2.pdf"));
    ASSERT_TRUE(huge.open(QIODevice::ReadOnly));
    EXPECT_EQ(limitReasonOf(huge.readAll(), 150), PdfLimitReason::pagePixels);
    EXPECT_EQ(test::liveEngineHandles(), 0);
}

TEST(RasterizePdfPages, ReportsTheRenderersReadsToItsRecorderOnly)
{
    const QByteArray source = test::makePdf({{200, 200}, {200, 200}});
    // Declared before the hook that writes to it, so it is destroyed after the hook is gone.
    std::vector<Json> outside;
    const ScopedReadStatsHook outer([&](const Json& stats) { outside.push_back(stats); });

    const auto recorder = std::make_shared<ExportStageRecorder>(150, [](PdfExportStage) {});
    runTask(rasterizePdfPages(PdfStampEngine{}, source, 150, recorder, {}, {}));
    const Json reads = recorder->stageReport()["custom_read"];
    EXPECT_GT(reads["requested"].get<int>(), 0);
    EXPECT_EQ(reads["completed"], reads["requested"]) << reads.dump();
    EXPECT_EQ(reads["failed"], 0);
    EXPECT_EQ(reads["pending"], 0);
    EXPECT_TRUE(outside.empty()) << "while a run rasterises, its recorder alone hears the renderer";

    // Afterwards, on success as on failure, the hook is the one from before.
    EXPECT_THROW(rasterize(source, 150, {}, [calls = 0]() mutable { return ++calls > 3; }), JobCancelledException);
    // Opened outside any run, so its reads must reach the outer hook again.
    const auto document = runTask(RenderDocument::open(source));
    EXPECT_FALSE(outside.empty());
}

TEST(RasterizePdfPages, AStopAtAnyStageLeavesNothingRunning)
{
    // Three pages, so that a stop during one page's work finds the next page's render under way. Work left
    // running after the run would report its reads to the hook outside the run once the run has ended.
    const QByteArray source = test::makePdf({{200, 200}, {200, 200}, {200, 200}});
    // start counts how often the stage has begun: 2 lets it pass once and stops it the second
    // time.
    struct Case { PdfExportStage stage; int start; };
    const Case cases[] = {
        {PdfExportStage::rasterGeometry, 1}, {PdfExportStage::pdfiumOpen, 1},
        {PdfExportStage::embeddedDecodeCheck, 1}, {PdfExportStage::pdfiumRender, 2},
        {PdfExportStage::rasterTransfer, 2}, {PdfExportStage::rasterCompress, 2},
        {PdfExportStage::imageEmbed, 2}, {PdfExportStage::imagePdfSave, 1},
    };
    for (const Case& c : cases) {
        int heardOutside = 0;
        const ScopedReadStatsHook outer([&](const Json&) { ++heardOutside; });
        int starts = 0;
        // The count rises only when the stage matches, and the exception leaves through the
        // recorder into the run.
        const auto recorder = std::make_shared<ExportStageRecorder>(150, [&](PdfExportStage started) {
            if (started == c.stage && ++starts == c.start)
                throw JobCancelledException();
        });
        EXPECT_THROW(runTask(rasterizePdfPages(PdfStampEngine{}, source, 150, recorder, {}, {})), JobCancelledException)
            << qPrintable(pdfExportStageName(c.stage));
        // Gives stray work time to finish and report, which would raise heardOutside.
        runTask(delayFor(std::chrono::milliseconds(100)));
        EXPECT_EQ(heardOutside, 0) << qPrintable(pdfExportStageName(c.stage));
        EXPECT_EQ(test::liveEngineHandles(), 0) << qPrintable(pdfExportStageName(c.stage));
    }
}

TEST(RasterizePdfPages, StopsAtEveryCancellationCheckAndReleasesEverything)
{
    const QByteArray source = test::makePdf({{200, 200}, {200, 200, 90}});
    // Allows one more check each time: with 0 the first check cancels, with 1 the second, until a
    // run gets through. Every check is thus the stopping point once.
    for (int allowed = 0;; ++allowed) {
        int checks = 0;
        try {
            rasterize(source, 150, {}, [&] { return ++checks > allowed; });
            // The first run to finish used up exactly the allowed checks, so allowed is the number
            // of polls here.
            EXPECT_GE(allowed, 4) << "a two-page run polls at least before, after normalising and per page";
            break;
        } catch (const JobCancelledException&) {
            EXPECT_EQ(test::liveEngineHandles(), 0) << "after " << allowed << " checks";
        }
        // Ends the test if the run keeps being cancelled, as the loop has no limit of its own.
        ASSERT_LT(allowed, 100);
    }
}

/*
 * Checks the analysis made before an export: how many pages there are, how large the largest is in
 * millimetres, and whether a source or page is over a limit. Real files on disk supply the byte
 * sizes and the sizes Qt PDF reads, while FakeEngine supplies the engine's page list and records
 * the passwords it was asked with. An empty password record thus proves that a refusal or a cancel
 * came before the engine was asked. The last test covers reading page sizes with Qt PDF and its
 * one-time password provider.
 */
#include "engine/pdf_errors.h"
#include "export/export_workload.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "test_pdfs.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::exporting;
using dorvalink::test::pdfWithPages;
using dorvalink::test::runTask;
using dorvalink::test::TempDir;

namespace {

// The rasteriser's memory estimate for a page bitmap of n pixels: BGRA bitmap and its copy, the RGB
// buffer, twice zlib's worst case for it, and 1 MiB.
std::int64_t rasterMemoryEstimate(std::int64_t n)
{
    // The factor 17 is 4 + 4 + 3 + 2 * 3 bytes per pixel. The three quotients are separate integer
    // divisions, each rounded down, so merging them would shift the result and the exact limit
    // tested below.
    return 17 * n + 2 * (3 * n / 4096 + 3 * n / 16384 + 3 * n / 33554432) + 1'048'602;
}

const QSizeF kA4{595, 842};
const QSizeF kA3{842, 1191};

// The engine's page list, read from the same files through a table the test fills in.
struct FakeEngine {
    std::map<QString, std::vector<EnginePageSize>> pages;
    // Shared with the probes made from this object, so a test can read the record after the
    // analysis has consumed its probe. Entries pile up over several calls.
    std::shared_ptr<std::vector<std::optional<QString>>> passwords = std::make_shared<std::vector<std::optional<QString>>>();

    // Builds a probe on copies of the page table. Page sizes are read with Qt PDF in the default
    // way unless a counter is passed, which then goes up by one per file read.
    ExportWorkloadProbe probe(std::shared_ptr<int> renderedCalls = {}) const
    {
        ExportWorkloadProbe probe;
        probe.enginePages = [pages = pages, passwords = passwords](QString path, std::optional<QString> password)
            -> QCoro::Task<std::vector<EnginePageSize>> {
            passwords->push_back(password);
            // at() throws for a path missing from the table, so asking about an unexpected file
            // fails the test instead of looking like an empty PDF.
            co_return pages.at(path);
        };
        probe.renderMemoryEstimate = rasterMemoryEstimate;
        if (renderedCalls) {
            probe.renderedPageSizes = [renderedCalls](const QString& path, const PasswordProvider& provide) {
                ++*renderedCalls;
                return qtPdfPageSizes(path, provide);
            };
        }
        return probe;
    }
};

// Runs a task that must end in a limit and hands back the exception for inspection. Other
// exceptions pass through and fail the test.
template <typename Task>
engine::PdfLimitException expectLimit(Task task)
{
    try {
        runTask(std::move(task));
    } catch (const engine::PdfLimitException& limit) {
        return limit;
    }
    // ADD_FAILURE records the failure without leaving the function, so a value must still be
    // returned; the callers' checks on it then fail as well.
    ADD_FAILURE() << "no limit met";
    return engine::PdfLimitException(engine::PdfLimitReason::unknown);
}

} // namespace

TEST(WorkloadTest, PageLimitsFollowTheRenderMemoryEstimate)
{
    struct Case {
        QSizeF points;
        int dpi;
        bool fits;
    };
    // A4 at 300 dpi is about 2479 x 3508, or 8.7 million pixels, and fits; A3 at 300 dpi is about
    // 17.4 million and does not. Zero, huge and NaN sides must be refused without a failing
    // conversion to a pixel count.
    const Case cases[] = {
        {kA4, 300, true}, {kA3, 300, false}, {kA4, 150, true}, {kA3, 150, true},
        {{0, 842}, 150, false}, {{1e12, 1}, 150, false}, {{qQNaN(), 10}, 150, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pageFitsRasterLimits(c.points, c.dpi, rasterMemoryEstimate), c.fits)
            << c.points.width() << "x" << c.points.height() << " at " << c.dpi;
    // The exact edge of 192 MiB: 11,779,789 pixels are estimated at 201,326,583 bytes, 9 below the
    // limit, and one pixel more adds 17 bytes and goes over it.
    EXPECT_LE(rasterMemoryEstimate(11'779'789), 201'326'592);
    EXPECT_GT(rasterMemoryEstimate(11'779'790), 201'326'592);
}

TEST(WorkloadTest, CountsPagesAndFindsTheLargestAsShown)
{
    TempDir dir;
    const QString first = dir.writeFile(QStringLiteral("first.pdf"), pdfWithPages({kA4, {842, 595}}));
    const QString second = dir.writeFile(QStringLiteral("second.pdf"), pdfWithPages({{100, 100}}));
    // The second page is stored as 842 x 595 but turned by 90 degrees, so it shows as A4 upright,
    // just like the first.
    FakeEngine engine{{{first, {{595, 842, 0}, {842, 595, 90}}}, {second, {{100, 100, 0}}}}};

    const QStringList sources{first, second};
    const ExportWorkload workload = runTask(analyzeExportWorkload(engine.probe(), sources, {{first, "pw"}}, 150, {}));
    // 2 + 1 pages, and 595 x 842 points at 25.4 / 72 mm each round to 210 x 297 mm.
    EXPECT_EQ(workload, (ExportWorkload{3, 210, 297}));
    // Each source is asked for once, in list order, and a source without an entry in the password
    // map gets none.
    EXPECT_EQ(*engine.passwords, (std::vector<std::optional<QString>>{QStringLiteral("pw"), std::nullopt}));

    const QStringList none;
    EXPECT_EQ(runTask(analyzeExportWorkload(engine.probe(), none, {}, 150, {})), (ExportWorkload{0, 0, 0}));

    // A page turned by 90 degrees shows its sides swapped.
    FakeEngine turned{{{second, {{595, 842, 270}}}}};
    const QStringList one{second};
    EXPECT_EQ(runTask(analyzeExportWorkload(turned.probe(), one, {}, std::nullopt, {})), (ExportWorkload{1, 297, 210}));
}

TEST(WorkloadTest, RefusesTooLargeOrMissingSourcesByName)
{
    TempDir dir;
    const QString exact = dir.filePath(QStringLiteral("exact.pdf"));
    const QString over = dir.filePath(QStringLiteral("over.pdf"));
    // 134,217,728 bytes are 128 MiB, the largest size accepted; one byte more is refused.
    for (const auto& [path, size] : {std::pair{exact, 134'217'728LL}, std::pair{over, 134'217'729LL}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size)); // sparse: no real disk use
    }
    // These files hold no PDF at all. That works because no resolution is given, so Qt PDF is not
    // needed, and the fake engine answers from its table.
    FakeEngine engine{{{exact, {}}}};
    const QStringList exactOnly{exact};
    EXPECT_EQ(runTask(analyzeExportWorkload(engine.probe(), exactOnly, {}, std::nullopt, {})).totalPages, 0);

    // A missing file is reported with the same reason as one that is too large. Neither path is in
    // the engine's table, so asking the engine about it would end in a different exception.
    for (const QString& refused : {over, dir.filePath(QStringLiteral("deleted.pdf"))}) {
        const QStringList sources{exact, refused};
        const auto limit = expectLimit(analyzeExportWorkload(engine.probe(), sources, {}, std::nullopt, {}));
        EXPECT_EQ(limit.reason(), engine::PdfLimitReason::pdfBytes);
        EXPECT_EQ(limit.sourcePath(), refused);
        // The whole file is refused, so there is no page to name.
        EXPECT_EQ(limit.pageNumber(), std::nullopt);
    }
}

TEST(WorkloadTest, RasterisingRefusesAPageByNumberAndOnlyThenMeasuresPixels)
{
    TempDir dir;
    const QString mixed = dir.writeFile(QStringLiteral("mixed.pdf"), pdfWithPages({kA4, kA3}));
    FakeEngine engine{{{mixed, {{595, 842, 0}, {842, 1191, 0}}}}};
    const QStringList sources{mixed};

    auto rendered = std::make_shared<int>(0);
    // At 300 dpi the A4 page passes and the A3 page fails, so the page number is 2, counted from
    // 1.
    const auto limit = expectLimit(analyzeExportWorkload(engine.probe(rendered), sources, {}, 300, {}));
    EXPECT_EQ(limit.reason(), engine::PdfLimitReason::pagePixels);
    EXPECT_EQ(limit.sourcePath(), mixed);
    EXPECT_EQ(limit.pageNumber(), 2);
    EXPECT_TRUE(engine.passwords->empty()) << "the engine was asked after a refused page";

    EXPECT_EQ(runTask(analyzeExportWorkload(engine.probe(rendered), sources, {}, 150, {})).totalPages, 2);
    // One read from the refused run and one from the run at 150 dpi.
    EXPECT_EQ(*rendered, 2);
    // Without rasterising no page is measured for pixels, so no page limit can block.
    EXPECT_EQ(runTask(analyzeExportWorkload(engine.probe(rendered), sources, {}, std::nullopt, {})).totalPages, 2);
    EXPECT_EQ(*rendered, 2);
}

TEST(WorkloadTest, StopsWhenCancelledBetweenPages)
{
    TempDir dir;
    const QString source = dir.writeFile(QStringLiteral("three.pdf"), pdfWithPages({kA4, kA4, kA4}));
    FakeEngine engine{{{source, {{595, 842, 0}, {595, 842, 0}, {595, 842, 0}}}}};
    const QStringList sources{source};
    int checks = 0;
    // True on the third call alone, so a check whose answer was ignored would let the analysis run
    // to its end and fail the test.
    auto cancelOnThirdCheck = [&checks] { return ++checks == 3; };
    EXPECT_THROW(runTask(analyzeExportWorkload(engine.probe(), sources, {}, 150, cancelOnThirdCheck)),
                 engine::JobCancelledException);
    EXPECT_TRUE(engine.passwords->empty());
}

TEST(WorkloadTest, QtPdfAsksForThePasswordOnce)
{
    const QString locked = QStringLiteral(DORVALINK_CORPUS_DIR "/enc-aes128-user-1234.pdf");
    ASSERT_TRUE(QFile::exists(locked)) << "corpus file missing: " << locked.toStdString();

    int asked = 0;
    // Wraps the one-time provider to count how often Qt PDF's reader asks for a password, over all
    // three calls below.
    auto counting = [&asked](std::optional<QString> password) {
        PasswordProvider once = providePasswordOnce(std::move(password));
        return PasswordProvider([&asked, once] {
            ++asked;
            return once();
        });
    };
    EXPECT_FALSE(qtPdfPageSizes(locked, counting(QStringLiteral("1234"))).empty());
    // A password that does not open the file and no password at all must give different
    // exceptions.
    EXPECT_THROW(qtPdfPageSizes(locked, counting(QStringLiteral("wrong"))), engine::PdfWrongPasswordException);
    EXPECT_THROW(qtPdfPageSizes(locked, counting(std::nullopt)), engine::PdfPasswordRequiredException);
    // One question per file opened: a wrong password is not asked for again.
    EXPECT_EQ(asked, 3);

    PasswordProvider once = providePasswordOnce(QStringLiteral("1234"));
    EXPECT_EQ(once(), QStringLiteral("1234"));
    EXPECT_EQ(once(), std::nullopt);

    TempDir dir;
    const QString broken = dir.writeFile(QStringLiteral("broken.pdf"), "%PDF-1.4\nnot really");
    EXPECT_THROW(qtPdfPageSizes(broken, providePasswordOnce(std::nullopt)), engine::PdfStageException);
}

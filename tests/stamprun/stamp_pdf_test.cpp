/*
 * Runs the whole stamping of a PDF, from reading the source to the final save, and checks the
 * bytes or the error that come out. A StampRequest gathers the arguments, stamp() runs it, and
 * failureOf and failsWith turn a failure into something to compare. Outputs are written to a
 * temporary directory because the inspection helpers take paths. An ExportStageRecorder callback
 * lets tests act at the start of a chosen stage, by cancelling or throwing there. The placement
 * tests render the source and the output and compare their pixels.
 */
#include "engine/run/stamp_pdf.h"

#include "common/errors.h"
#include "engine/pdf_errors.h"
#include "engine/render/render_document.h"
#include "engine/stamp_placement.h"
#include "export/export_stage_recorder.h"
#include "stamprun_fixtures.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

using namespace dorvalink;
using namespace dorvalink::engine;
using dorvalink::exporting::ExportStageRecorder;
using dorvalink::test::runTask;

namespace {

StampSettings plainSettings()
{
    StampSettings settings;
    settings.fontSize = 30;
    return settings;
}

// The constructor is implicit on purpose of use: a braced path such as {missing} is enough where a
// request is expected. Without further settings a run has no cache, no password and no
// cancellation check.
struct StampRequest {
    StampRequest(QString source) : path(std::move(source)) {}

    QString path;
    StampSettings settings = plainSettings();
    std::optional<QString> password;
    QString text = QStringLiteral("Stamp for 홍길동");
    StampPdfOptions options;
    CancellationCheck cancel;
    std::shared_ptr<PdfInputCache> cache;
};

// The request is taken by value, so a test can change one field and run it again; moving the
// options out empties only the copy. What the pointers refer to, such as the cache, the recorder
// and the cancel group, is still shared between the copies.
QByteArray stamp(StampRequest run)
{
    return runTask(stampPdf(PdfStampEngine{}, run.cache, run.path, run.settings, run.cancel, run.password, run.text,
                            std::move(run.options)));
}

// The error a run ends with, as its text form; empty on success.
QString failureOf(StampRequest run)
{
    // Errors outside the AppError family are not caught here and end the test, so an empty result
    // really means success.
    try {
        stamp(std::move(run));
    } catch (const AppError& error) {
        return error.textForm();
    }
    return {};
}

// Types derived from Error match too. A run that succeeds and one that fails with another type
// both give false, so failureOf is the better choice when the message matters.
template <typename Error>
bool failsWith(StampRequest run)
{
    try {
        stamp(std::move(run));
    } catch (const Error&) {
        return true;
    } catch (...) {
    }
    return false;
}

QString sizedFile(const test::TempDir& dir, const QString& name, qint64 size)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_TRUE(file.resize(size));
    return file.fileName();
}

} // namespace

TEST(StampPdf, ALimitNamesTheSourceAndThePageThatHitIt)
{
    test::TempDir dir;
    test::FixturePage heavyImages{100, 100};
    heavyImages.declaredImageSide = 8000; // 256 MB once decoded
    const QString scans = dir.writeFile("scans.pdf", test::makePdf({{100, 100}, heavyImages}));
    // Only the third page is too large: at 300 dpi it needs about 3508 x 4961 pixels, some 17.4
    // million, while the 100-point pages need about 417 x 417.
    const QString large = dir.writeFile("large.pdf", test::makePdf({{100, 100}, {100, 100}, {841.89, 1190.55}}));
    // One byte more than 128 MiB (128 x 1024 x 1024 = 134,217,728).
    const QString over = sizedFile(dir, "over-limit.pdf", 134'217'729);
    // The page is counted from 1, unlike the page index in the options, and is empty where the
    // limit concerns the source as a whole.
    struct Case {
        const char* name;
        QString path;
        int dpi;
        PdfLimitReason reason;
        std::optional<int> page;
    };
    const Case cases[] = {
        {"decoded images of one page", scans, 150, PdfLimitReason::embeddedDecode, 2},
        {"a page too large to rasterise", large, 300, PdfLimitReason::pagePixels, 3},
        {"a source too large to hold", over, 150, PdfLimitReason::pdfBytes, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StampRequest run{c.path};
        run.settings.rasterizePages = true;
        run.settings.rasterDpi = c.dpi;
        // Without the explicit failure after stamp(), a run that meets no limit would pass
        // unnoticed, since the checks stand only in the handler.
        try {
            stamp(run);
            ADD_FAILURE() << "no limit was met";
        } catch (const PdfLimitException& limit) {
            EXPECT_EQ(limit.reason(), c.reason);
            EXPECT_EQ(limit.sourcePath(), std::optional(c.path));
            EXPECT_EQ(limit.pageNumber(), c.page);
        }
    }
    EXPECT_EQ(test::liveEngineHandles(), 0);
}

TEST(StampPdf, RefusesBadInputsBeforeTouchingTheEngine)
{
    test::TempDir dir;
    const QString source = dir.writeFile("source.pdf", test::makePdf({{}}));
    StampRequest blank{source};
    // Spaces, tabs and line breaks alone count as no text.
    blank.text = QStringLiteral(" \n\t ");
    EXPECT_EQ(failureOf(blank), "워터마크 그리기 실패: 워터마크 문구가 비어 있습니다.");
    const QString missing = dir.filePath("missing.pdf");
    EXPECT_EQ(failureOf({missing}), "원본 PDF 읽기 실패: 파일을 찾을 수 없습니다: " + missing);

    // Exactly the limit passes the size check (and then fails as a damaged file); one byte more is refused.
    const QString atLimit = sizedFile(dir, "at-limit.pdf", 134'217'728);
    EXPECT_TRUE(failureOf({atLimit}).startsWith("원본 PDF 열기 실패: "));
    EXPECT_TRUE(failsWith<PdfLimitException>({sizedFile(dir, "over-limit.pdf", 134'217'729)}));
    StampRequest cancelled{source};
    cancelled.cancel = [] { return true; };
    EXPECT_TRUE(failsWith<JobCancelledException>(cancelled));
    EXPECT_EQ(test::liveEngineHandles(), 0);
}

TEST(StampPdf, SortsOpenFailuresUnderEveryAnchor)
{
    // Where the page rotations decide the placement (any anchor but the centre without offsets), a source
    // the engine cannot open fails as the engine said; otherwise as a failed open of the working editor.
    // A missing or wrong password is reported as one either way.
    const QString damaged = test::corpusFile("broken-header-only.pdf");
    const QString locked = test::corpusFile("enc-aes128-user-1234.pdf");
    struct Placement {
        WatermarkAnchor anchor;
        double offsetX;
    };
    // The centre appears twice, first with an offset and then among the nine anchors without one,
    // so both sides of the rule above are reached. The cast relies on the anchors having the
    // values 0 to 8.
    std::vector<Placement> placements{{WatermarkAnchor::center, 5}};
    for (int anchor = 0; anchor < 9; ++anchor)
        placements.push_back({WatermarkAnchor(anchor), 0});
    for (const Placement& placement : placements) {
        SCOPED_TRACE(int(placement.anchor));
        const bool rotationsDecide = placement.anchor != WatermarkAnchor::center || placement.offsetX != 0;
        StampRequest broken{damaged};
        broken.settings.anchor = placement.anchor;
        broken.settings.offsetX = placement.offsetX;
        if (rotationsDecide)
            EXPECT_TRUE(failsWith<PdfEngineException>(broken));
        else
            EXPECT_TRUE(failureOf(broken).startsWith("원본 PDF 열기 실패: "));

        StampRequest run{locked};
        run.settings.anchor = placement.anchor;
        run.settings.offsetX = placement.offsetX;
        EXPECT_TRUE(failsWith<PdfPasswordRequiredException>(run));
        run.password = QStringLiteral("wrong");
        EXPECT_TRUE(failsWith<PdfWrongPasswordException>(run));
        EXPECT_EQ(test::liveEngineHandles(), 0);
    }
    // The same source with its right password succeeds, which shows that the refusals in the loop
    // came from the password and not from the document.
    StampRequest unlocked{locked};
    unlocked.settings.anchor = WatermarkAnchor::topLeft;
    unlocked.password = QStringLiteral("1234");
    EXPECT_EQ(failureOf(unlocked), QString());
}

TEST(StampPdf, DrawsTheStampOncePerPageAndEmbedsItOnce)
{
    test::TempDir dir;
    for (const QString name : {"rotate-0-90-180-270-360-arabic.pdf", "broken-no-startxref-30p.pdf",
                               "boxes-negative-origin-inverted-cropbox.pdf", "form-irs-f1040-7rev.pdf"}) {
        SCOPED_TRACE(name.toStdString());
        StampRequest run{test::corpusFile(name)};
        // A corner anchor with an offset makes the page rotations matter for the placement, which
        // the plain centre would not do.
        run.settings.anchor = WatermarkAnchor::bottomRight;
        run.settings.offsetX = -10;
        const QString output = dir.writeFile(name, stamp(run));
        EXPECT_TRUE(test::qpdfCheckPasses(output));
        const auto pages = test::inspectPages(output);
        // The draws are counted over the whole document, so a stamp left out or drawn twice on one
        // page changes the total.
        EXPECT_EQ(test::stampDrawCount(output), int(pages.size()));
        EXPECT_EQ(test::showEncryption(output).trimmed(), "File is not encrypted");
    }
}

TEST(StampPdf, ProtectsTheOutputAsTheRecipeAsks)
{
    test::TempDir dir;
    StampRequest run{test::corpusFile("text-1p-libreoffice-writer.pdf")};
    run.settings.protectPdf = true;
    run.settings.allowPrinting = true;
    run.settings.requireOpenPassword = true;
    run.settings.openPassword = QStringLiteral("open sesame");
    const QString withPassword = dir.writeFile("with-password.pdf", stamp(run));
    EXPECT_FALSE(test::qpdfCheckPasses(withPassword)) << "opens only with its password";
    const QString shown = test::showEncryption(withPassword, "open sesame");
    EXPECT_TRUE(shown.contains("R = 4")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("file encryption method: AESv2"));
    EXPECT_TRUE(shown.contains("print high resolution: allowed"));
    EXPECT_TRUE(shown.contains("extract for any purpose: not allowed"));
    EXPECT_TRUE(shown.contains("modify anything: not allowed"));
    EXPECT_TRUE(test::qpdfCheckPasses(withPassword, "open sesame"));

    // Asked for an open password but given none: encrypted all the same, opening without one.
    run.settings.openPassword.clear();
    const QString without = dir.writeFile("without-password.pdf", stamp(run));
    EXPECT_TRUE(test::qpdfCheckPasses(without));
    EXPECT_TRUE(test::showEncryption(without).contains("AESv2"));

    // A preview of the same recipe is never protected.
    run.options.firstPageOnly = true;
    EXPECT_EQ(test::showEncryption(dir.writeFile("preview.pdf", stamp(run))).trimmed(), "File is not encrypted");
}

TEST(StampPdf, CarriesTheProtectionOfAnEncryptedSourceOver)
{
    // The output opens exactly as the source did: with no password where none was needed, with the
    // source's own user and owner passwords, whichever of them the source was opened with.
    test::TempDir dir;
    // An empty user password also serves as "no password" in the calls below, so one set of checks
    // fits both kinds of source. An empty owner password skips the owner check.
    struct Case {
        const char* file;
        std::optional<QString> openedWith;
        QString user;  // empty: opens without a password
        QString owner; // empty: unknown
        const char* marker; // the line of qpdf's report that shows the algorithm
    };
    // Two sources are listed twice and opened in different ways, once with the owner password and
    // once without it, because the protection of the output must not depend on which way was used.
    const Case cases[] = {
        {"enc-rc4-40-owner-only-30p.pdf", {}, "", "master", "R = 2"},
        {"enc-rc4-40-owner-only-30p.pdf", "master", "", "master", "R = 2"},
        {"enc-aes128-owner-only-linearized.pdf", {}, "", "", "file encryption method: AESv2"},
        {"enc-aes256-owner-only.pdf", "master", "", "master", "file encryption method: AESv3"},
        {"enc-aes256-user-view.pdf", "view", "view", "master", "file encryption method: AESv3"},
        {"enc-aes256-user-view.pdf", "master", "view", "master", "file encryption method: AESv3"},
        {"enc-rc4-128-user-libreoffice.pdf", "permissionpassword", "openpassword", "permissionpassword", "R = 3"},
        {"enc-aes128-user-1234.pdf", "5678", "1234", "5678", "file encryption method: AESv2"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " opened with " + c.openedWith.value_or("nothing").toStdString());
        StampRequest run{test::corpusFile(c.file)};
        run.password = c.openedWith;
        // The running number keeps cases with the same source from writing to the same output.
        const QString output = dir.writeFile(QString::number(++n) + ".pdf", stamp(run));
        EXPECT_EQ(test::requiresPassword(output), !c.user.isEmpty());
        EXPECT_TRUE(test::qpdfCheckPasses(output, c.user));
        if (!c.user.isEmpty())
            EXPECT_EQ(test::suppliedPasswordKind(output, c.user), "user");
        if (!c.owner.isEmpty())
            EXPECT_EQ(test::suppliedPasswordKind(output, c.owner), "owner");
        const QString source = test::showEncryption(test::corpusFile(c.file), c.user);
        const QString carried = test::showEncryption(output, c.user);
        EXPECT_TRUE(carried.contains(QLatin1String(c.marker))) << carried.toStdString();
        // Cuts the permission value out of qpdf's report: the part after the first "P = ", up to
        // the end of that line. From "R = 3", "P = -4" and further lines it takes "-4".
        EXPECT_EQ(source.section("P = ", 1, 1).section('\n', 0, 0), carried.section("P = ", 1, 1).section('\n', 0, 0))
            << "the permissions stay";
        EXPECT_GT(test::stampDrawCount(output, c.user), 0);
    }
}

TEST(StampPdf, DrawsLongTextsAtALowerPixelScaleInsteadOfRefusingThem)
{
    // One line at 40 points turned by -45 degrees: from 69 characters on, the bitmap at 3 pixels per point
    // would pass the pixel limit; the stamp is shrunk onto the page anyway.
    test::TempDir dir;
    for (const int length : {69, 500, 10'000}) {
        SCOPED_TRACE(length);
        StampRequest run{test::corpusFile("text-1p-libreoffice-writer.pdf")};
        run.settings.fontSize = 40;
        run.settings.rotationDegrees = -45;
        // The phrase is 50 characters long, and one extra repeat covers the remainder before the
        // cut: 69 gives 69 / 50 + 1 = 2 repeats, 100 characters, cut back to 69.
        run.text = QStringLiteral("Confidential copy for Jane Doe, ACME Corporation. ").repeated(length / 50 + 1).left(length);
        const QString output = dir.writeFile(QString("long-%1.pdf").arg(length), stamp(run));
        EXPECT_EQ(test::stampDrawCount(output), 1);
    }
}

TEST(StampPdf, RasterisedOutputsAreOneImagePerPageAtTheRecipesResolution)
{
    test::TempDir dir;
    for (const int dpi : {150, 300}) {
        StampRequest run{test::corpusFile("rotate-0-90-180-270-360-arabic.pdf")};
        run.settings.rasterizePages = true;
        run.settings.rasterDpi = dpi;
        run.settings.protectPdf = true;
        run.settings.allowPrinting = true;
        const QString output = dir.writeFile(QString("raster-%1.pdf").arg(dpi), stamp(run));
        EXPECT_TRUE(test::qpdfCheckPasses(output));
        // The source's own text must be gone as text too, since the page is now only a picture.
        EXPECT_TRUE(test::extractText(output).trimmed().isEmpty());
        EXPECT_TRUE(test::showEncryption(output).contains("AESv2"));
        for (const test::PageFacts& page : test::inspectPages(output)) {
            ASSERT_EQ(page.images.size(), 1u);
            // The image is as wide as the page is shown, so a quarter turn swaps the stored sides.
            // A 612 x 792 page turned by 90 is shown 792 wide, which at 150 dpi makes 792 x 150 /
            // 72 = 1650 pixels. A part of a pixel is rounded up.
            const bool quarter = page.rotate % 180 != 0;
            const double shownWidth = quarter ? page.mediaHeight : page.mediaWidth;
            EXPECT_EQ(page.images[0].first, int(std::ceil(shownWidth * dpi / 72)));
        }
    }
}

TEST(StampPdf, KeepsOnePageForThePreviewAndThePageViewer)
{
    test::TempDir dir;
    const QString rotated = test::corpusFile("rotate-0-90-180-270-360-arabic.pdf");
    StampRequest viewer{rotated};
    viewer.settings.anchor = WatermarkAnchor::topLeft;
    // Indexes start at 0, so this is the second page, which is stored turned by 180. The output
    // must keep that rotation on its only page.
    viewer.options.pageIndex = 1;
    const QString page = dir.writeFile("page.pdf", stamp(viewer));
    const auto facts = test::inspectPages(page);
    ASSERT_EQ(facts.size(), 1u);
    EXPECT_EQ(facts[0].rotate, 180);
    EXPECT_EQ(test::stampDrawCount(page), 1);

    // Index 4 lies just past the last page of this source and -1 before the first; both are
    // refused as range errors and not moved to the nearest page.
    viewer.options.pageIndex = 4;
    EXPECT_TRUE(failureOf(viewer).startsWith("RangeError"));
    viewer.options.pageIndex = -1;
    EXPECT_TRUE(failsWith<RangeError>(viewer));
    StampRequest single{test::corpusFile("text-1p-libreoffice-writer.pdf")};
    single.options.pageIndex = 0;
    EXPECT_EQ(failureOf(single), QString());
    EXPECT_EQ(test::liveEngineHandles(), 0);
}

TEST(StampPdf, StopsAtEveryCancellationCheckAndDisposesEveryHandle)
{
    const QString source = test::corpusFile("rotate-0-90-180-270-360-arabic.pdf");
    for (const bool raster : {false, true}) {
        // Each round lets one more check pass than the round before: with 0 the first check stops
        // the run, with 1 the second, and so on. The first run to finish has had all its checks
        // tried, and it ends the loop.
        for (int allowed = 0;; ++allowed) {
            StampRequest run{source};
            run.settings.anchor = WatermarkAnchor::topRight;
            run.settings.rasterizePages = raster;
            run.settings.rasterDpi = 150;
            // Counted anew for each run. The check holds a reference to it, which stays valid
            // because stamp() returns before the round ends.
            int checks = 0;
            run.cancel = [&] { return ++checks > allowed; };
            try {
                stamp(run);
                break;
            } catch (const JobCancelledException&) {
                EXPECT_EQ(test::liveEngineHandles(), 0) << "after " << allowed << " checks";
            }
            // Ends the test if runs keep being cancelled, since the loop has no other bound.
            ASSERT_LT(allowed, 200);
        }
    }
}

TEST(StampPdf, AStopReachesTheEngineOperationOfEveryEngineStep)
{
    // The polled check never says stop: only the run's engine cancel group does, as each engine step starts.
    const std::vector<PdfExportStage> engineSteps{PdfExportStage::inputParse,      PdfExportStage::stampEmbed,
                                                  PdfExportStage::compositeSave,   PdfExportStage::renderNormalize,
                                                  PdfExportStage::finalOpen,       PdfExportStage::finalCompressEncrypt};
    for (const PdfExportStage step : engineSteps) {
        SCOPED_TRACE(exporting::pdfExportStageName(step).toStdString());
        // A new group for each step, so that a cancel from the previous round cannot stop this run
        // early.
        const auto engineCancel = std::make_shared<EngineCancelGroup>();
        StampRequest run{test::corpusFile("text-1p-libreoffice-writer.pdf")};
        // The run has to reach the listed stages for the cancel to happen at all. A stage that
        // never starts would leave the run successful, and the empty text would fail the
        // comparison below.
        run.settings.rasterizePages = true;
        run.settings.rasterDpi = 150;
        run.options.engineCancel = engineCancel;
        // The callback runs as a stage starts, so the group is already cancelled when the engine
        // work of that stage begins.
        run.options.recorder = std::make_shared<ExportStageRecorder>(150, [&](PdfExportStage started) {
            if (started == step)
                engineCancel->cancel();
        });
        EXPECT_EQ(failureOf(run), JobCancelledException().textForm());
        EXPECT_EQ(test::liveEngineHandles(), 0);
    }
}

TEST(StampPdf, SortsFailuresRaisedAtStageStarts)
{
    using exporting::PdfExportStage;
    // The callable throws from inside the recorder's callback, so the error appears in the run as
    // if the stage itself had raised it.
    struct Case {
        PdfExportStage stage;
        std::function<void()> raise;
        QString expected; // text form, or the type's name
    };
    const auto diskFull = [] { throw FileSystemError("No space left on device", ENOSPC); };
    const auto plain = [] { throw StateError("boom"); };
    // An ordinary error gets the label of its step in front of its text. A full disk, a limit and
    // a cancellation keep their own text, even when the full disk is wrapped in a stage error, as
    // in the rasterCompress case, where the inner label must not show.
    const std::vector<Case> cases{
        {PdfExportStage::stampPrepare, plain, "글꼴 불러오기 실패: Bad state: boom"},
        {PdfExportStage::inputParse, plain, "원본 PDF 열기 실패: Bad state: boom"},
        {PdfExportStage::stampEmbed, plain, "워터마크 그리기 실패: Bad state: boom"},
        {PdfExportStage::compositeSave, diskFull, DiskFullException().textForm()},
        {PdfExportStage::compositePatch, plain, "보안 적용 및 PDF 저장 실패: Bad state: boom"},
        {PdfExportStage::pdfiumRender, diskFull, DiskFullException().textForm()},
        {PdfExportStage::rasterCompress, [] { throw PdfStageException("내부", std::make_exception_ptr(DiskFullException())); },
         DiskFullException().textForm()},
        {PdfExportStage::imagePdfSave, plain, "보안 적용 및 PDF 저장 실패: Bad state: boom"},
        {PdfExportStage::finalOpen, [] { throw PdfLimitException(PdfLimitReason::pdfBytes); },
         PdfLimitException(PdfLimitReason::pdfBytes).textForm()},
        {PdfExportStage::finalCompressEncrypt, [] { throw JobCancelledException(); }, JobCancelledException().textForm()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(exporting::pdfExportStageName(c.stage).toStdString());
        // The recorder keeps references to the current case, so it must not be used beyond this
        // round of the loop.
        const auto recorder = std::make_shared<ExportStageRecorder>(150, [&](PdfExportStage started) {
            if (started == c.stage)
                c.raise();
        });
        StampRequest run{test::corpusFile("text-1p-libreoffice-writer.pdf")};
        // The raster stages in the list start only when pages are turned into images, and without
        // them those cases would end in success.
        run.settings.rasterizePages = true;
        run.settings.rasterDpi = 150;
        run.options.recorder = recorder;
        EXPECT_EQ(failureOf(run), c.expected);
        EXPECT_EQ(test::liveEngineHandles(), 0);
    }
}

TEST(StampPdf, ReadsTheSourceOnceThroughTheInputCache)
{
    test::TempDir dir;
    const QString source = dir.writeFile("source.pdf", test::makePdf({{}, {}}));
    const auto cache = std::make_shared<PdfInputCache>();
    const auto recorder = std::make_shared<ExportStageRecorder>(0, [](exporting::PdfExportStage) {});
    StampRequest run{source};
    run.cache = cache;
    run.options.recorder = recorder;
    // Both runs copy the request but share its cache and recorder, so the counts add up: 2 pages x
    // 2 runs = 4 pages seen, and one call per stage and run.
    stamp(run);
    stamp(run);
    EXPECT_TRUE(cache->holds(source));
    const Json report = recorder->stageReport();
    EXPECT_EQ(report["pages_seen"], 4);
    EXPECT_EQ(report["stages"]["inputRead"]["calls"], 2);
    EXPECT_EQ(report["stages"]["finalCompressEncrypt"]["calls"], 2);
}

namespace {

// The pixels of a page as it is shown (its rotation applied) that the stamp changed, at 36 pixels per inch.
struct StampMarks {
    QSize size;
    // Pixel (x, y) is at y * width + x, so two masks can be compared index by index only if their
    // sizes are equal.
    std::vector<bool> changed; // row by row
    // Stays an empty rectangle when nothing changed. Its right and bottom are the last changed
    // column and row, not one past them.
    QRect bounds;
    int count = 0;
};

// Both documents are drawn at one size, taken from the stamped one, so that a difference in a
// pixel means the stamp and not the scale. Half a pixel per point turns a 612 x 792 page into 306
// x 396.
StampMarks stampMarks(RenderDocument& original, RenderDocument& stamped, int page)
{
    const QSizeF points = stamped.pagePointSize(page);
    const QSize pixels(int(points.width() / 2), int(points.height() / 2));
    const QImage before = runTask(original.renderPage(page, pixels));
    const QImage after = runTask(stamped.renderPage(page, pixels));
    StampMarks marks{pixels, std::vector<bool>(size_t(pixels.width() * pixels.height())), QRect(), 0};
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            if (before.pixel(x, y) == after.pixel(x, y))
                continue;
            marks.changed[size_t(y * pixels.width() + x)] = true;
            // Uniting an empty rectangle with another gives the other, so the first changed pixel
            // sets the bounds without a special case.
            marks.bounds |= QRect(x, y, 1, 1);
            ++marks.count;
        }
    }
    return marks;
}

std::shared_ptr<RenderDocument> openRendered(const QByteArray& pdf) { return runTask(RenderDocument::open(pdf)); }

} // namespace

TEST(StampPdf, PlacesTheStampWhereTheReaderSeesTheAnchorOnRotatedPages)
{
    // Pages turned by 90, 180, 270 and 360, and by odd values such as -450, -90, 540 and 990.
    for (const QString name : {"rotate-0-90-180-270-360-arabic.pdf", "rotate-odd-values-16p-annots.pdf"}) {
        SCOPED_TRACE(name.toStdString());
        const QString source = test::corpusFile(name);
        StampRequest run{source};
        run.settings.anchor = WatermarkAnchor::topLeft;
        // Level text is needed for the shape check below, which tells an upright line from one
        // turned sideways.
        run.settings.rotationDegrees = 0;
        run.settings.opacity = 0.9;
        run.text = QStringLiteral("MARK");
        const auto stamped = openRendered(stamp(run));
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto original = openRendered(file.readAll());

        for (int page = 0; page < stamped->pageCount(); ++page) {
            SCOPED_TRACE(page);
            const StampMarks marks = stampMarks(*original, *stamped, page);
            const QSize shown = marks.size;
            // This also gives the bounds their meaning: with no changed pixel the empty rectangle
            // would pass the two position checks that follow.
            EXPECT_GT(marks.count, 50);
            EXPECT_LT(marks.bounds.right(), shown.width() / 2) << "in the top left cell as the reader sees it";
            EXPECT_LT(marks.bounds.bottom(), shown.height() / 2);
            // Text running up or down the page would have bounds taller than wide.
            EXPECT_GT(marks.bounds.width(), 2 * marks.bounds.height()) << "a level line of text, as on an upright page";
        }
    }
}

TEST(StampPdf, TurnsTheStampWithThePageSoItReadsTheSameOnEveryPage)
{
    // Blank pages that are all shown 612 wide and 792 high, stored upright, turned or upside down.
    std::vector<test::FixturePage> pages;
    // Values outside 0 to 270 must act like their equals within it: -90 as 270, 450 as 90 and -180
    // as 180.
    for (const int rotation : {0, 90, 180, 270, -90, 450, -180}) {
        const bool quarter = isQuarterTurn(rotation);
        // The stored sides are swapped for quarter turns, so a page stored 792 x 612 and turned by
        // 90 is shown 612 x 792 like the upright one.
        test::FixturePage page(quarter ? 792 : 612, quarter ? 612 : 792, rotation);
        // Without page text the stamp lies on the same empty background on all pages, so the
        // changed pixels depend on the stamp alone.
        page.text = false;
        pages.push_back(page);
    }
    test::TempDir dir;
    const QByteArray blank = test::makePdf(pages);
    StampRequest run{dir.writeFile("turned.pdf", blank)};
    run.settings.anchor = WatermarkAnchor::topRight;
    // The two offsets differ in size and sign, so an axis swapped or reversed on a turned page
    // moves the stamp visibly.
    run.settings.offsetX = -15;
    run.settings.offsetY = 25;
    run.settings.rotationDegrees = -30;
    run.settings.fontSize = 60;
    run.settings.opacity = 1;
    // Letters such as F and 7 have no symmetry, so a mirrored or upside-down stamp changes other
    // pixels.
    run.text = QStringLiteral("Fp 7 ↗ 홍");
    const auto stamped = openRendered(stamp(run));
    const auto original = openRendered(blank);

    const StampMarks upright = stampMarks(*original, *stamped, 0);
    // The tolerance below is a twentieth of this count, so a faint or missing reference would make
    // the comparison meaningless. With 600 changed pixels, fewer than 30 may differ.
    ASSERT_GT(upright.count, 500);
    for (int page = 1; page < int(pages.size()); ++page) {
        SCOPED_TRACE(pages[size_t(page)].rotate);
        const StampMarks turned = stampMarks(*original, *stamped, page);
        // Has to stop the test on failure, because the loop below reads the turned mask with the
        // indexes of the upright one.
        ASSERT_EQ(turned.size, upright.size);
        int differing = 0;
        for (size_t i = 0; i < upright.changed.size(); ++i)
            differing += upright.changed[i] != turned.changed[i] ? 1 : 0;
        // Edge pixels may round another way; a stamp turned, mirrored or moved differs in far more.
        EXPECT_LT(differing, upright.count / 20) << "the stamp looks as on the upright page";
        // The distance adds both directions, so a corner may be off by one pixel each way or by
        // two in one. This catches a small shift of the whole stamp.
        EXPECT_LE((turned.bounds.topLeft() - upright.bounds.topLeft()).manhattanLength(), 2);
        EXPECT_LE((turned.bounds.bottomRight() - upright.bounds.bottomRight()).manhattanLength(), 2);
    }
}

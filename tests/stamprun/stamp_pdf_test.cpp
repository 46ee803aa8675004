#include "engine/run/stamp_pdf.h"

#include "common/errors.h"
#include "engine/pdf_errors.h"
#include "engine/render/render_document.h"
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

struct StampRequest {
    StampRequest(QString source) : path(std::move(source)) {}

    QString path;
    StampSettings settings = plainSettings();
    std::optional<QString> password;
    QString text = QStringLiteral("Stamp for 홍길동");
    StampPdfOptions options;
    CancellationCheck cancel;
    PdfInputCache* cache = nullptr;
};

QByteArray stamp(StampRequest run)
{
    return runTask(stampPdf(PdfStampEngine{}, run.cache, run.path, run.settings, run.cancel, run.password, run.text,
                            std::move(run.options)));
}

// The error a run ends with, as its text form; empty on success.
QString failureOf(StampRequest run)
{
    try {
        stamp(std::move(run));
    } catch (const AppError& error) {
        return error.textForm();
    }
    return {};
}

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

TEST(StampPdf, RefusesBadInputsBeforeTouchingTheEngine)
{
    test::TempDir dir;
    const QString source = dir.writeFile("source.pdf", test::makePdf({{}}));
    StampRequest blank{source};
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

TEST(StampPdf, SortsPasswordFailuresWhicheverOpenMeetsThem)
{
    const QString locked = test::corpusFile("enc-aes128-user-1234.pdf");
    for (const auto anchor : {WatermarkAnchor::center, WatermarkAnchor::topLeft}) {
        StampRequest run{locked};
        run.settings.anchor = anchor; // topLeft reads the page rotations first
        EXPECT_TRUE(failsWith<PdfPasswordRequiredException>(run));
        run.password = QStringLiteral("wrong");
        EXPECT_TRUE(failsWith<PdfWrongPasswordException>(run));
        run.password = QStringLiteral("1234");
        EXPECT_EQ(failureOf(run), QString());
    }
    EXPECT_TRUE(failureOf({test::corpusFile("broken-header-only.pdf")}).startsWith("원본 PDF 열기 실패: "));
    EXPECT_EQ(test::liveEngineHandles(), 0);
}

TEST(StampPdf, DrawsTheStampOncePerPageAndEmbedsItOnce)
{
    test::TempDir dir;
    for (const QString name : {"rotate-0-90-180-270-360-arabic.pdf", "broken-no-startxref-30p.pdf",
                               "boxes-negative-origin-inverted-cropbox.pdf", "form-irs-f1040-7rev.pdf"}) {
        SCOPED_TRACE(name.toStdString());
        StampRequest run{test::corpusFile(name)};
        run.settings.anchor = WatermarkAnchor::bottomRight;
        run.settings.offsetX = -10;
        const QString output = dir.writeFile(name, stamp(run));
        EXPECT_TRUE(test::qpdfCheckPasses(output));
        const auto pages = test::inspectPages(output);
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
    test::TempDir dir;
    struct Case {
        const char* file;
        std::optional<QString> password;
        const char* marker; // the line of qpdf's report that shows the algorithm
    };
    for (const Case& c : {Case{"enc-rc4-40-owner-only-30p.pdf", {}, "R = 2"},
                          Case{"enc-aes128-owner-only-linearized.pdf", {}, "file encryption method: AESv2"},
                          Case{"enc-aes256-owner-only.pdf", {}, "file encryption method: AESv3"},
                          Case{"enc-aes256-user-view.pdf", QStringLiteral("view"), "file encryption method: AESv3"}}) {
        SCOPED_TRACE(c.file);
        StampRequest run{test::corpusFile(c.file)};
        run.password = c.password;
        const QString output = dir.writeFile(c.file, stamp(run));
        const QString password = c.password.value_or(QString());
        EXPECT_TRUE(test::qpdfCheckPasses(output, password));
        const QString source = test::showEncryption(test::corpusFile(c.file), password);
        const QString carried = test::showEncryption(output, password);
        EXPECT_TRUE(carried.contains(QLatin1String(c.marker))) << carried.toStdString();
        EXPECT_EQ(source.section("P = ", 1, 1).section('\n', 0, 0), carried.section("P = ", 1, 1).section('\n', 0, 0))
            << "the permissions stay";
        EXPECT_GT(test::stampDrawCount(output, password), 0);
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
        EXPECT_TRUE(test::extractText(output).trimmed().isEmpty());
        EXPECT_TRUE(test::showEncryption(output).contains("AESv2"));
        for (const test::PageFacts& page : test::inspectPages(output)) {
            ASSERT_EQ(page.images.size(), 1u);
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
    viewer.options.pageIndex = 1;
    const QString page = dir.writeFile("page.pdf", stamp(viewer));
    const auto facts = test::inspectPages(page);
    ASSERT_EQ(facts.size(), 1u);
    EXPECT_EQ(facts[0].rotate, 180);
    EXPECT_EQ(test::stampDrawCount(page), 1);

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
        for (int allowed = 0;; ++allowed) {
            StampRequest run{source};
            run.settings.anchor = WatermarkAnchor::topRight;
            run.settings.rasterizePages = raster;
            run.settings.rasterDpi = 150;
            int checks = 0;
            run.cancel = [&] { return ++checks > allowed; };
            try {
                stamp(run);
                break;
            } catch (const JobCancelledException&) {
                EXPECT_EQ(test::liveEngineHandles(), 0) << "after " << allowed << " checks";
            }
            ASSERT_LT(allowed, 200);
        }
    }
}

TEST(StampPdf, SortsFailuresRaisedAtStageStarts)
{
    using exporting::PdfExportStage;
    struct Case {
        PdfExportStage stage;
        std::function<void()> raise;
        QString expected; // text form, or the type's name
    };
    const auto diskFull = [] { throw FileSystemError("No space left on device", ENOSPC); };
    const auto plain = [] { throw StateError("boom"); };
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
        ExportStageRecorder recorder(150, [&](PdfExportStage started) {
            if (started == c.stage)
                c.raise();
        });
        StampRequest run{test::corpusFile("text-1p-libreoffice-writer.pdf")};
        run.settings.rasterizePages = true;
        run.settings.rasterDpi = 150;
        run.options.recorder = &recorder;
        EXPECT_EQ(failureOf(run), c.expected);
        EXPECT_EQ(test::liveEngineHandles(), 0);
    }
}

TEST(StampPdf, ReadsTheSourceOnceThroughTheInputCache)
{
    test::TempDir dir;
    const QString source = dir.writeFile("source.pdf", test::makePdf({{}, {}}));
    PdfInputCache cache;
    ExportStageRecorder recorder(0, [](exporting::PdfExportStage) {});
    StampRequest run{source};
    run.cache = &cache;
    run.options.recorder = &recorder;
    stamp(run);
    stamp(run);
    EXPECT_TRUE(cache.holds(source));
    const Json report = recorder.stageReport();
    EXPECT_EQ(report["pages_seen"], 4);
    EXPECT_EQ(report["stages"]["inputRead"]["calls"], 2);
    EXPECT_EQ(report["stages"]["finalCompressEncrypt"]["calls"], 2);
}

TEST(StampPdf, PlacesTheStampWhereTheReaderSeesTheAnchorOnRotatedPages)
{
    const QString source = test::corpusFile("rotate-0-90-180-270-360-arabic.pdf");
    StampRequest run{source};
    run.settings.anchor = WatermarkAnchor::topLeft;
    run.settings.rotationDegrees = 0;
    run.settings.opacity = 0.9;
    run.text = QStringLiteral("MARK");
    const auto stamped = runTask(RenderDocument::open(stamp(run)));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto original = runTask(RenderDocument::open(file.readAll()));
    ASSERT_EQ(stamped->pageCount(), 4);

    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        // The page as displayed (rotation applied) at 36 pixels per inch.
        const QSizeF points = stamped->pagePointSize(page);
        const QSize pixels(int(points.width() / 2), int(points.height() / 2));
        const QImage before = runTask(original->renderPage(page, pixels));
        const QImage after = runTask(stamped->renderPage(page, pixels));
        int inTopLeft = 0;
        int elsewhere = 0;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y))
                    (x < pixels.width() / 2 && y < pixels.height() / 2 ? inTopLeft : elsewhere) += 1;
        EXPECT_GT(inTopLeft, 50);
        EXPECT_EQ(elsewhere, 0);
    }
}

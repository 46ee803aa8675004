/*
 * Covers the path from a PDF to a preview image: the pixel size, the rendering of a page to PNG,
 * the stamped preview on top of it, and the page count. The rendering and counting calls report
 * failures by throwing, while runPreviewStamp and renderViewerPage return them as errorText inside
 * a PreviewResult, so the tests catch in one case and read fields in the other. Several tests end
 * by checking that no engine handle is still alive.
 */
#include "engine/run/preview_render.h"
#include "engine/run/preview_stamp.h"

#include "engine/pdf_errors.h"
#include "stamprun_fixtures.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::engine;
using dorvalink::test::runTask;

namespace {

PreviewStampRequest request(const QString& text = QStringLiteral("Preview 미리보기"))
{
    PreviewStampRequest made;
    made.text = text;
    made.recipe = data::defaultWatermarkSettings();
    made.recipe.protectPdf = true; // a preview ignores protection
    made.recipe.requireOpenPassword = true;
    return made;
}

// Only PdfStageException is turned into text, so an open failure or a cancellation passes through
// with its own type. An empty string means the page was rendered.
QString stageFailure(QByteArray pdf)
{
    try {
        runTask(renderPreviewPage(std::move(pdf), {}));
    } catch (const PdfStageException& error) {
        return error.textForm();
    }
    return {};
}

} // namespace

TEST(PreviewPixelSize, FitsPagesInto1200By1600)
{
    // The smaller of the two scales wins and fractions are cut off. For 612 x 792 the scales are
    // 1.961 and 2.020, so the width becomes 1200 and the height 1552.9, cut to 1552. The last case
    // would be 0.012 pixels high and is kept at 1.
    EXPECT_EQ(previewPixelSize(595, 842), QSize(1130, 1600));
    EXPECT_EQ(previewPixelSize(612, 792), QSize(1200, 1552));
    EXPECT_EQ(previewPixelSize(2000, 100), QSize(1200, 60));
    EXPECT_EQ(previewPixelSize(842, 595), QSize(1200, 847));
    EXPECT_EQ(previewPixelSize(100000, 1), QSize(1200, 1));
}

TEST(RenderPreviewPage, RendersTheFirstPageAndLabelsItsFailures)
{
    // The two pages have different shapes, so the size shows which one was drawn: the second would
    // give 1200 x 1552.
    const PreviewImage image = runTask(renderPreviewPage(test::makePdf({{842, 595}, {612, 792}}), {}));
    EXPECT_EQ(image.width, 1200);
    EXPECT_EQ(image.height, 847);
    EXPECT_EQ(QImage::fromData(image.pngBytes, "PNG").size(), QSize(1200, 847));

    EXPECT_EQ(stageFailure({}), "PDF 미리보기 실패: PDF 데이터가 비어 있습니다.");
    EXPECT_THROW(runTask(renderPreviewPage("%PDF-1.4 nothing else", {})), RenderOpenError) << "open failures pass as they are";
    EXPECT_THROW(runTask(renderPreviewPage(test::makePdf({{}}), [] { return true; })), JobCancelledException);
}

TEST(RenderPreviewPage, ThePngHoldsExactlyTheRenderedPixels)
{
    const QByteArray pdf = test::readWholeFile(test::corpusFile("text-14p-tracemonkey.pdf"));
    const PreviewImage image = runTask(renderPreviewPage(pdf, {}));
    const auto document = runTask(RenderDocument::open(pdf));
    const QImage rendered = runTask(document->renderPage(0, QSize(image.width, image.height)));
    // Images compare equal only in the same format, and the PNG decoder picks its own, so the
    // decoded image is converted before the comparison.
    const QImage decoded = QImage::fromData(image.pngBytes, "PNG").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(decoded.size(), rendered.size());
    EXPECT_TRUE(decoded == rendered) << "the preview PNG lost or moved pixels";
}

TEST(RunPreviewStamp, StampsOnePageAndTurnsFailuresIntoText)
{
    test::TempDir dir;
    const QString source = dir.writeFile("source.pdf", test::makePdf({{612, 792}, {842, 595}}));
    // Listed after the source is written, so that a later difference can only come from the
    // previews.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);

    const PreviewResult first = runTask(runPreviewStamp(PdfStampEngine{}, request(), source, {}));
    ASSERT_TRUE(first.pngBytes) << first.errorText.value_or("").toStdString();
    EXPECT_FALSE(first.errorText);
    // The ratio comes from the whole pixel size, 1200 / 1552, which differs slightly from 612 /
    // 792 of the page itself.
    EXPECT_DOUBLE_EQ(first.aspectRatio, 1200.0 / 1552.0);

    const PreviewResult second = runTask(renderViewerPage(PdfStampEngine{}, request(), source, 1, {}));
    ASSERT_TRUE(second.pngBytes);
    EXPECT_DOUBLE_EQ(second.aspectRatio, 1200.0 / 847.0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before) << "previews write nothing";

    // Page indexes start at 0, so with two pages index 1 is the last and index 2 is outside. The
    // error arrives as text and not as an exception.
    const PreviewResult outside = runTask(renderViewerPage(PdfStampEngine{}, request(), source, 2, {}));
    EXPECT_FALSE(outside.pngBytes);
    EXPECT_TRUE(outside.errorText.value_or("").startsWith("RangeError"));
    const PreviewResult blank = runTask(runPreviewStamp(PdfStampEngine{}, request("  "), source, {}));
    EXPECT_EQ(blank.errorText, "워터마크 그리기 실패: 워터마크 문구가 비어 있습니다.");
    const PreviewResult cancelled = runTask(runPreviewStamp(PdfStampEngine{}, request(), source, [] { return true; }));
    EXPECT_FALSE(cancelled.pngBytes);
    EXPECT_TRUE(cancelled.errorText);

    PreviewStampRequest locked = request();
    locked.sourcePassword = QStringLiteral("1234");
    EXPECT_TRUE(runTask(runPreviewStamp(PdfStampEngine{}, locked, test::corpusFile("enc-aes128-user-1234.pdf"), {})).pngBytes);
    EXPECT_EQ(test::liveEngineHandles(), 0);
}

TEST(RunPreviewStamp, HandsBackItsFontNoticesWithTheResultAlsoWhenItFails)
{
    test::TempDir dir;
    const QString source = dir.writeFile("source.pdf", test::makePdf({{612, 792}}));
    // Nothing creates this font file, so the run has to go on with another font: the image is
    // still made, and the notice about the missing file comes first in the list.
    PreviewStampRequest missingFont = request();
    missingFont.recipe.fontPath = dir.filePath("Gone.ttf");
    const auto startsWithMissingFontNotice = [](const PreviewResult& result) {
        return !result.fontNotices.isEmpty() && result.fontNotices.first().kind == FontNoticeUpdate::Kind::set &&
               result.fontNotices.first().text.startsWith(QStringLiteral("선택한 글꼴 파일을 찾지 못해 "));
    };
    const PreviewResult made = runTask(runPreviewStamp(PdfStampEngine{}, missingFont, source, {}));
    ASSERT_TRUE(made.pngBytes) << made.errorText.value_or("").toStdString();
    EXPECT_TRUE(startsWithMissingFontNotice(made));
    // A run stopped after its fonts were loaded still says what it found; the screen decides to apply it.
    const PreviewResult cancelled = runTask(runPreviewStamp(PdfStampEngine{}, missingFont, source, [] { return true; }));
    EXPECT_TRUE(cancelled.errorText);
    EXPECT_TRUE(startsWithMissingFontNotice(cancelled));
}

TEST(CountPdfPages, CountsWithTheStoredPassword)
{
    EXPECT_EQ(runTask(countPdfPages(PdfStampEngine{}, test::corpusFile("text-14p-tracemonkey.pdf"), std::nullopt)), 14);
    const QString locked = test::corpusFile("enc-aes256-user-view.pdf");
    EXPECT_EQ(runTask(countPdfPages(PdfStampEngine{}, locked, QStringLiteral("view"))), 30);
    EXPECT_THROW(runTask(countPdfPages(PdfStampEngine{}, locked, QStringLiteral("nope"))), PdfWrongPasswordException);
    EXPECT_THROW(runTask(countPdfPages(PdfStampEngine{}, locked, std::nullopt)), PdfPasswordRequiredException);
    // The two refused opens above count here as well: a failed password must not leave a handle
    // behind.
    EXPECT_EQ(test::liveEngineHandles(), 0);
}

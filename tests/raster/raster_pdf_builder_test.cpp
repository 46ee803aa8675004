/*
 * Builds small PDFs from compressed single-colour images and checks them from several sides: the
 * written text, qpdf's verdict, and the pixels the renderer draws. Each image goes through
 * convertAndCompressRaster before addImagePage, and save then gives the whole file as bytes. The
 * last test sets a small memory budget and expects the limit both before a page is added and at
 * save.
 */
#include "engine/pdf_errors.h"
#include "engine/raster/raster_compression.h"
#include "engine/raster/raster_pdf_builder.h"
#include "engine/render/render_document.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::engine;
using dorvalink::test::runTask;

namespace {

QByteArray solidPage(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    // Copies the pixels, since the image dies on return. Four-byte pixels leave no padding between
    // rows, so the size is exactly width × height × 4, as the compressor requires.
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
}

QByteArray twoPageDocument()
{
    RasterPdfBuilder builder;
    // The first two numbers are the page size in points, the next two the image size in pixels;
    // they are independent of each other.
    builder.addImagePage(612, 792, 64, 80, convertAndCompressRaster(solidPage(64, 80, qRgb(200, 30, 40)), 64, 80));
    builder.addImagePage(841.889764, 595.5, 80, 56, convertAndCompressRaster(solidPage(80, 56, qRgb(10, 120, 250)), 80, 56));
    return builder.save();
}

} // namespace

TEST(RasterPdfBuilderTest, NumbersUseTheWritersForm)
{
    struct Case { double value; const char* text; };
    // At most five decimals are kept and trailing zeros dropped, so 841.889764 becomes 841.88976.
    // A tiny negative value must give 0, not -0.
    const Case cases[] = {{612, "612"}, {841.889764, "841.88976"}, {0.5, "0.5"}, {-12.25, "-12.25"},
                          {595.2756, "595.2756"}, {1e-7, "0"}, {-1e-7, "0"}, {100.000001, "100"}};
    for (const auto& c : cases)
        EXPECT_EQ(RasterPdfBuilder::formatNumber(c.value), QByteArray(c.text)) << c.value;
    EXPECT_EQ(RasterPdfBuilder::imageResourceName(12), QStringLiteral("/I12"));
}

TEST(RasterPdfBuilderTest, SavedFileIsAValidPdfWithOneImagePerPage)
{
    const QByteArray bytes = twoPageDocument();
    EXPECT_TRUE(bytes.startsWith("%PDF-1.4"));
    // The leading line break keeps the "startxref" keyword from being counted as a second table.
    EXPECT_EQ(bytes.count("\nxref\n"), 1);
    EXPECT_FALSE(bytes.contains("/Prev"));
    // The matrix stretches the image's unit square over the full page, 841.88976 by 595.5 points.
    EXPECT_TRUE(bytes.contains("q 841.88976 0 0 595.5 0 0 cm /I6 Do Q\n"));

    test::TempDir dir;
    const QString path = dir.writeFile(QStringLiteral("raster.pdf"), bytes);
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    ASSERT_TRUE(qpdf.waitForFinished(30000)) << "qpdf must be installed (./dev setup)";
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();
}

TEST(RasterPdfBuilderTest, RendererShowsTheImagesAtThePageSizes)
{
    auto document = runTask(RenderDocument::open(twoPageDocument()));
    ASSERT_EQ(document->pageCount(), 2);
    EXPECT_NEAR(document->pagePointSize(1).width(), 841.89, 0.01);
    const QImage first = runTask(document->renderPage(0, QSize(61, 79)));
    // The requested size differs from the 64 × 80 image, so the page is scaled; the centre pixel
    // is compared with a small tolerance.
    ASSERT_EQ(first.size(), QSize(61, 79));
    EXPECT_EQ(first.format(), QImage::Format_ARGB32);
    const QRgb centre = first.pixel(30, 40);
    EXPECT_NEAR(qRed(centre), 200, 3);
    EXPECT_NEAR(qGreen(centre), 30, 3);
    EXPECT_EQ(qAlpha(centre), 255);
}

TEST(RasterPdfBuilderTest, DocumentOverTheBudgetIsALimit)
{
    PdfMemoryBudget tiny;
    tiny.maxPdfBytes = 20000;
    RasterPdfBuilder builder(tiny);
    // 8000 is refused although it is below 20000 and the builder is still empty, so the check
    // reserves more than the number it is given.
    EXPECT_THROW(builder.checkRoomForPage(8000), PdfLimitException);
    EXPECT_NO_THROW(builder.checkRoomForPage(1000));
    // The data fits by itself, but leaves only 100 bytes for the rest of the file, so the limit
    // shows when saving.
    builder.addImagePage(10, 10, 100, 100, QByteArray(19900, 'x'));
    EXPECT_THROW(builder.save(), PdfLimitException);
}

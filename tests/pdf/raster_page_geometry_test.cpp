/*
 * Covers three operations on whole files: reading page boxes and rotation, estimating how much
 * memory the images on each page need, and putting a page made of one image back onto its source's
 * geometry. Inputs are short lists of objects whose numbers are their positions, so entries can
 * refer to each other by counting. Bad input is checked by its exact error message. The restored
 * file goes through the qpdf command and is then opened again with the qpdf library to inspect the
 * page.
 */
#include "engine/pdf/raster_page_geometry.h"
#include "pdf/pdf_fixtures.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <gtest/gtest.h>

#include <limits>

using namespace dorvalink;
using namespace dorvalink::engine;
using namespace dorvalink::test;

namespace {

// A one-page file whose page dictionary holds `pageEntries` and whose tree node holds `treeEntries`;
// `extra` objects follow as 4, 5, ….
QByteArray pageFile(const std::string& pageEntries, const std::string& treeEntries = {},
                    const std::vector<std::string>& extra = {})
{
    // The page is always object 3 and its tree node object 2, so `treeEntries` is where a test
    // puts values the page should inherit.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 " + treeEntries + " >>",
        "<< /Type /Page /Parent 2 0 R " + pageEntries + " >>",
    };
    objects.insert(objects.end(), extra.begin(), extra.end());
    return classicPdf(objects);
}

// The stream is empty because the tests need only the declared width and height. `more` adds
// entries such as a soft mask.
std::string image(int width, int height, const std::string& more = {})
{
    return "<< /Subtype /Image /Width " + std::to_string(width) + " /Height " + std::to_string(height) + " " + more
        + " /Length 0 >>\nstream\nendstream";
}

} // namespace

TEST(RasterPageGeometryTest, BoxesAndRotationAreReadInheritedAndNormalised)
{
    // The page itself has neither box nor rotation, so both come from the tree node. A missing
    // /CropBox takes the media box, and -90 is turned into 270.
    const auto inherited = readPageGeometries(pageFile("", "/MediaBox [0 0 595 842] /Rotate -90"));
    ASSERT_EQ(inherited.size(), 1u);
    EXPECT_EQ(inherited[0].mediaBox, (std::array<double, 4>{0, 0, 595, 842}));
    EXPECT_EQ(inherited[0].cropBox, inherited[0].mediaBox);
    EXPECT_EQ(inherited[0].rotation, 270);

    // A turn of 450 is one full turn and 90. The crop box lies inside a media box with negative
    // corners and is kept unchanged, and a /UserUnit of 1.0 is accepted because it changes
    // nothing.
    const auto own = readPageGeometries(pageFile("/MediaBox [-50 -50 200 200] /CropBox [0 0 150 150] /Rotate 450 /UserUnit 1.0"));
    EXPECT_EQ(own[0].cropBox, (std::array<double, 4>{0, 0, 150, 150}));
    EXPECT_EQ(own[0].rotation, 90);

    struct Case { std::string entries; const char* message; };
    // The first crop box sticks out by one point, the second has its corners swapped, and the
    // third case has no width. /Rotate must be an integer multiple of 90, so 90.0 is refused too.
    const Case cases[] = {
        {"/MediaBox [0 0 100 100] /CropBox [0 0 101 100]", "Unsupported image PDF page geometry"},
        {"/MediaBox [0 0 100 100] /CropBox [50 50 10 10]", "Unsupported image PDF page geometry"},
        {"/MediaBox [0 0 0 100]", "Unsupported image PDF page geometry"},
        {"/MediaBox [0 0 100 100] /Rotate 45", "Unsupported image PDF page geometry"},
        {"/MediaBox [0 0 100 100] /Rotate 90.0", "Unsupported image PDF page geometry"},
        {"/MediaBox [0 0 100 100] /UserUnit 2", "Unsupported PDF UserUnit"},
        {"", "Expected a PDF array"},
        {"/MediaBox [0 0 100]", "Invalid PDF coordinates"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatErrorMessage([&] { readPageGeometries(pageFile(c.entries)); }), QString::fromLatin1(c.message))
            << c.entries;
    // The tree node is its own parent and has no box, so the search upwards returns to a node it
    // has already visited.
    EXPECT_EQ(formatErrorMessage([&] { readPageGeometries(pageFile("", "/Parent 2 0 R")); }), "Cyclic page geometry");
}

TEST(RasterPageGeometryTest, ImagesCountOncePerPageWithTheirMasks)
{
    // Page 1 names image 4 (with soft mask 5) twice and again inside form 6; page 2 names it once.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /A 4 0 R /B 4 0 R /F 6 0 R >> >> >>",
        image(1000, 1000, "/SMask 5 0 R"),
        image(1000, 1000),
        "<< /Subtype /Form /Resources << /XObject << /X 4 0 R /Self 6 0 R >> >> /Length 0 >>\nstream\nendstream",
        "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /A 4 0 R >> >> >>",
    };
    // 1000 × 1000 pixels at 4 bytes make 4,000,000 for the image and the same again for its mask.
    // Page 2 pays the full sum again, since repeats are dropped only within a page. The form that
    // names itself must not cause an endless walk.
    EXPECT_EQ(estimatePageImageMemory(classicPdf(objects)), (std::vector<std::int64_t>{8'000'000, 8'000'000}));

    struct Case { std::string image; const char* message; };
    // The largest side allowed is 100,000,000, a size the next test uses, so one pixel more is
    // refused. Dimensions must be positive integers, which rules out 0 and 10.0.
    const Case cases[] = {
        {image(0, 10), "Invalid embedded image dimensions"},
        {"<< /Subtype /Image /Width 10.0 /Height 10 >>", "Invalid embedded image dimensions"},
        {image(100'000'001, 1), "Invalid embedded image dimensions"},
        {"(not a dictionary)", "Expected a PDF dictionary"},
    };
    for (const auto& c : cases) {
        const QByteArray pdf = pageFile("/Resources << /XObject << /I 4 0 R >> >>", {}, {c.image});
        EXPECT_EQ(formatErrorMessage([&] { estimatePageImageMemory(pdf); }), QString::fromLatin1(c.message)) << c.image;
    }
}

TEST(RasterPageGeometryTest, DeepFormChainsAndHugeSumsStayBounded)
{
    // A chain of 20,000 nested forms ends in one image: walked without recursion.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /F 4 0 R >> >> >>",
    };
    const int forms = 20'000;
    // Form i is object 4 + i and names object 5 + i. The last form is object 20003 and names
    // 20004, the image pushed after the loop.
    for (int i = 0; i < forms; ++i)
        objects.push_back("<< /Subtype /Form /Resources << /XObject << /F " + std::to_string(5 + i) + " 0 R >> >> >>");
    objects.push_back(image(10, 10));
    // 10 × 10 pixels at 4 bytes are 400.
    EXPECT_EQ(estimatePageImageMemory(classicPdf(objects)), (std::vector<std::int64_t>{400}));

    // Three thousand images of 100,000,000 × 100,000,000 pixels do not wrap around.
    std::string names;
    std::vector<std::string> huge;
    for (int i = 0; i < 3'000; ++i) {
        // The extra objects start at number 4, so image 0 is object 4.
        names += "/I" + std::to_string(i) + " " + std::to_string(4 + i) + " 0 R ";
        huge.push_back(image(100'000'000, 100'000'000));
    }
    const auto sums = estimatePageImageMemory(pageFile("/Resources << /XObject << " + names + ">> >>", {}, huge));
    // One image needs 4 × 10^16 bytes, so about 231 of them already exceed a 64-bit integer. The
    // sum stops at the largest value instead of turning negative.
    EXPECT_EQ(sums, (std::vector<std::int64_t>{std::numeric_limits<std::int64_t>::max()}));
}

TEST(RasterPageGeometryTest, RestoreTurnsTheImagePageOntoTheSourceGeometry)
{
    // The image page is 842 by 595, the way the source page looks once its 595 by 842 sheet is
    // turned by 90 degrees. Its resources sit on the tree node, so they must be found by
    // inheritance.
    const QByteArray imagePdf = classicPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F1 6 0 R >> /XObject << /I5 5 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 842 595] /Contents 4 0 R >>",
        "<< /Length 0 >>\nstream\nendstream",
        image(4, 4),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
    PageGeometry rotated;
    rotated.mediaBox = {0, 0, 595, 842};
    rotated.cropBox = {0, 0, 595, 842};
    rotated.rotation = 90;
    const QByteArray output = restoreRasterPageGeometry(imagePdf, {rotated});
    EXPECT_TRUE(qpdfCheckProblems(output).isEmpty()) << qpdfCheckProblems(output).toStdString();

    const std::string bytes = output.toStdString();
    QPDF document;
    document.processMemoryFile("restored", bytes.data(), bytes.size());
    QPDFObjectHandle page = QPDFPageDocumentHelper(document).getAllPages().at(0).getObjectHandle();
    EXPECT_EQ(page.getKey("/Rotate").getIntValue(), 90);
    EXPECT_EQ(page.getKey("/MediaBox").unparse(), "[ 0.0 0.0 595.0 842.0 ]");
    EXPECT_EQ(page.getKey("/CropBox").unparse(), "[ 0.0 0.0 595.0 842.0 ]");
    // The page keeps the image its content draws, but not the font that was inherited along with
    // it.
    EXPECT_FALSE(page.getKey("/Resources").hasKey("/Font"));
    EXPECT_TRUE(page.getKey("/Resources").getKey("/XObject").hasKey("/I5"));
    QPDFObjectHandle contents = page.getKey("/Contents");
    // The original content now stands between two added streams. The first saves the graphics
    // state and sets the turn, and the last restores the state.
    ASSERT_EQ(contents.getArrayNItems(), 3);
    auto text = [&](int i) {
        auto data = contents.getArrayItem(i).getRawStreamData();
        return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    };
    // The matrix sends (x, y) to (595 - y, x). Corner (0, 0) goes to (595, 0) and corner (842,
    // 595) to (0, 842), so the landscape image exactly covers the portrait sheet.
    EXPECT_EQ(text(0), "q\n0 1 -1 0 595.0 0.0 cm\n");
    EXPECT_EQ(text(2), "Q\n");

    // There must be one geometry for each page, and here two are given for one page.
    EXPECT_EQ(formatErrorMessage([&] { restoreRasterPageGeometry(imagePdf, {rotated, rotated}); }),
              "Raster page count mismatch");
    // The page count matches, so the call gets as far as the content. An array item that is a
    // string cannot be kept as a content stream.
    const QByteArray directContents = pageFile("/MediaBox [0 0 10 10] /Contents [(x)]");
    EXPECT_EQ(formatErrorMessage([&] { restoreRasterPageGeometry(directContents, {rotated}); }),
              "Unexpected raster content");
}

/*
 * Checks that flattening replaces the engine's stamp annotation on each page with a drawing of one
 * shared form, written as an update appended to the unchanged input. Fixture or hand-built PDFs go
 * through flattenWatermarkStamp, and the result is read back through qpdf or compared byte for
 * byte. The other tests feed in page counts, placements, annotations and appearances that must be
 * refused, and match the exact error message.
 */
#include "engine/pdf/pdf_document_reader.h"
#include "engine/pdf/watermark_stamp_patch.h"
#include "pdf/pdf_fixtures.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace dorvalink;
using namespace dorvalink::engine;
using namespace dorvalink::test;

namespace {

// The size equals the stamp's own 40 by 20 box, so the drawing matrix scales by 1.
std::vector<StampPlacement> placementsFor(std::size_t pages)
{
    return std::vector<StampPlacement>(pages, StampPlacement{40, 20, 150, 5});
}

// The patched file as qpdf reads it: an independent reader that follows the update's /Prev.
struct QpdfView {
    explicit QpdfView(const QByteArray& pdf) : bytes(pdf.toStdString())
    {
        document.processMemoryFile("patched", bytes.data(), bytes.size());
        pages = QPDFPageDocumentHelper(document).getAllPages();
    }

    // Returns the streams undecoded, which gives readable text because they carry no filter. It
    // expects /Contents to be an array, the form the patch leaves behind even where the page had a
    // single stream or none.
    std::vector<std::string> contentTexts(std::size_t page)
    {
        std::vector<std::string> texts;
        QPDFObjectHandle contents = pages.at(page).getObjectHandle().getKey("/Contents");
        for (auto& item : contents.getArrayAsVector()) {
            auto data = item.getRawStreamData();
            texts.emplace_back(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        }
        return texts;
    }

    // Looks only in the page's own dictionary, without climbing to the parent nodes, so a form
    // found here proves that the page has its own /Resources.
    QPDFObjectHandle xobjects(std::size_t page)
    {
        return pages.at(page).getObjectHandle().getKey("/Resources").getKey("/XObject");
    }

    // qpdf reads from this buffer without copying it. It is declared before the document so that
    // it is filled first and destroyed last.
    std::string bytes;
    QPDF document;
    std::vector<QPDFPageObjectHelper> pages;
};

// Takes the last annotation of the first page, since the fixture puts the stamp after those
// already there. Call it on the file before flattening, while the stamp still exists.
int stampAppearanceId(const QByteArray& engineSave)
{
    QpdfView view(engineSave);
    QPDFObjectHandle annots = view.pages.at(0).getObjectHandle().getKey("/Annots");
    return annots.getArrayItem(annots.getArrayNItems() - 1).getKey("/AP").getKey("/N").getObjectID();
}

} // namespace

TEST(WatermarkStampPatchTest, OnePageStampBecomesASharedFormDrawnAtThePlacement)
{
    const QByteArray input = engineSaveWithStamp();
    PdfDocumentReader before(input);
    const std::int64_t oldSize = before.trailer().find("Size")->asInteger();

    const QByteArray output = flattenWatermarkStamp(input, 1, {StampPlacement{20, 15, 150, 5.5}});
    // The update may only append: cross-reference offsets in the old part stay valid only while no
    // earlier byte moves.
    ASSERT_TRUE(output.startsWith(input));
    EXPECT_TRUE(qpdfCheckProblems(output).isEmpty()) << qpdfCheckProblems(output).toStdString();

    QpdfView view(output);
    QPDFObjectHandle trailer = view.document.getTrailer();
    EXPECT_EQ(trailer.getKey("/Prev").getIntValue(), before.startxref());
    // Two objects are new, the streams put before and after the page's content. The form is reused
    // and the page is rewritten under its old number, so neither raises /Size.
    EXPECT_EQ(trailer.getKey("/Size").getIntValue(), oldSize + 2);

    QPDFObjectHandle page = view.pages[0].getObjectHandle();
    // The engine's stamp is gone; the annotation that was there before it stays.
    ASSERT_TRUE(page.getKey("/Annots").isArray());
    EXPECT_EQ(page.getKey("/Annots").getArrayNItems(), 1);
    EXPECT_EQ(page.getKey("/Annots").getArrayItem(0).getKey("/Subtype").getName(), "/Square");
    EXPECT_EQ(view.xobjects(0).getKey("/DorvalinkWatermark").getObjectID(), stampAppearanceId(input));
    const auto contents = view.contentTexts(0);
    ASSERT_EQ(contents.size(), 3u);
    EXPECT_EQ(contents[0], "q\n");
    EXPECT_EQ(contents[1], "0 0 0 rg 80 40 20 20 re f\n");
    // The scale is the placement size over the form's 40 by 20 box: 20 / 40 = 0.5 and 15 / 20 =
    // 0.75. The leading Q closes the q of the first stream, so no transform or colour left over
    // from the page's content affects the stamp, and the second q/Q pair encloses the stamp's own
    // matrix.
    EXPECT_EQ(contents[2], "Q\nq\n0.5 0 0 0.75 150.0 5.5 cm\n/DorvalinkWatermark Do\nQ\n");
}

TEST(WatermarkStampPatchTest, EveryFormOfContentsAndResourcesIsHandled)
{
    EngineSaveOptions options;
    FixturePage single;
    FixturePage array;
    array.contents = FixturePage::Contents::array;
    // With the plain name and suffix 1 both taken, the patch has to go on to suffix 2 and leave
    // the existing entries alone.
    array.takenXObjectNames = {"DorvalinkWatermark", "DorvalinkWatermark1"};
    FixturePage none;
    none.contents = FixturePage::Contents::none;
    none.ownResources = false; // inherits the tree's resources
    options.pages = {single, array, none};
    const QByteArray input = engineSaveWithStamp(options);

    const QByteArray output = flattenWatermarkStamp(input, 3, placementsFor(3));
    EXPECT_TRUE(qpdfCheckProblems(output).isEmpty()) << qpdfCheckProblems(output).toStdString();
    QpdfView view(output);
    const int appearance = stampAppearanceId(input);

    // Two streams are added in each case: one stream becomes three, an array of two becomes four,
    // and a page without content ends up with just the added two.
    EXPECT_EQ(view.contentTexts(0).size(), 3u);
    const auto arrayContents = view.contentTexts(1);
    ASSERT_EQ(arrayContents.size(), 4u);
    EXPECT_EQ(arrayContents[1], "0 0 0 rg\n");
    EXPECT_EQ(arrayContents[2], "80 40 20 20 re f\n");
    EXPECT_EQ(view.contentTexts(2).size(), 2u);

    EXPECT_EQ(view.xobjects(0).getKey("/DorvalinkWatermark").getObjectID(), appearance);
    EXPECT_EQ(view.xobjects(1).getKey("/DorvalinkWatermark2").getObjectID(), appearance);
    EXPECT_NE(view.xobjects(1).getKey("/DorvalinkWatermark").getObjectID(), appearance);
    EXPECT_TRUE(view.contentTexts(1).back().find("/DorvalinkWatermark2 Do") != std::string::npos);
    // The inherited resources became the page's own; the tree's dictionary is unchanged.
    EXPECT_EQ(view.xobjects(2).getKey("/DorvalinkWatermark").getObjectID(), appearance);
    EXPECT_FALSE(view.document.getRoot().getKey("/Pages").getKey("/Resources").getKey("/XObject")
                     .hasKey("/DorvalinkWatermark"));
    // Where the stamp was the only annotation, the whole key goes instead of leaving an empty
    // array.
    for (std::size_t page = 1; page < 3; ++page)
        EXPECT_FALSE(view.pages[page].getObjectHandle().hasKey("/Annots"));
}

TEST(WatermarkStampPatchTest, NestedTreesWithInheritedBoxesKeepTheirPages)
{
    EngineSaveOptions options;
    FixturePage inherited;
    inherited.ownResources = false;
    options.pages = {inherited, inherited};
    // Both pages lack resources of their own and sit deeper in the page tree, so inherited values
    // have to be found through more than one parent.
    options.nestedTree = true;
    const QByteArray output = flattenWatermarkStamp(engineSaveWithStamp(options), 2, placementsFor(2));
    EXPECT_TRUE(qpdfCheckProblems(output).isEmpty()) << qpdfCheckProblems(output).toStdString();
    QpdfView view(output);
    ASSERT_EQ(view.pages.size(), 2u);
    EXPECT_TRUE(view.xobjects(1).hasKey("/DorvalinkWatermark"));
}

TEST(WatermarkStampPatchTest, RefusesCountsPlacementsAndStampsItDoesNotExpect)
{
    const QByteArray twoPages = engineSaveWithStamp(EngineSaveOptions{{FixturePage{}, FixturePage{}}});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { const char* name; int pages; std::vector<StampPlacement> placements; const char* message; };
    // The page count is compared with the document before the placements are looked at: zero pages
    // with zero placements agree with each other but still fail on the count. Each bad placement
    // is paired with a good one, so a single bad entry must be enough to refuse the call.
    const Case cases[] = {
        {"page count differs", 1, placementsFor(1), "Unexpected watermark page count"},
        {"no pages", 0, {}, "Unexpected watermark page count"},
        {"one placement short", 2, placementsFor(1), "Invalid shared watermark placements"},
        {"zero height", 2, {StampPlacement{40, 0, 1, 1}, StampPlacement{40, 20, 1, 1}}, "Invalid shared watermark placements"},
        {"not finite", 2, {StampPlacement{40, 20, nan, 1}, StampPlacement{40, 20, 1, 1}}, "Invalid shared watermark placements"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatErrorMessage([&] { flattenWatermarkStamp(twoPages, c.pages, c.placements); }),
                  QString::fromLatin1(c.message)) << c.name;
}

TEST(WatermarkStampPatchTest, StampAndAppearanceMustBeTheEngines)
{
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
    const std::string pages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    // The position in the list gives the object number: the page is 3, the stamp 4 and the
    // appearance 5, which the references in the dictionaries below rely on.
    auto file = [&](const std::string& page, const std::string& stamp, const std::string& appearance) {
        return classicPdf({catalog, pages, page, stamp, appearance + "\nstream\nendstream"});
    };
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Annots [4 0 R] >>";
    const std::string stamp = "<< /Subtype /Stamp /Name /ImageStamp /Rect [0 0 40.005 20] /AP << /N 5 0 R >> /CA null >>";
    const std::string form = "<< /Subtype /Form /BBox [0 0 40 20] /Length 0 >>";
    struct Case { const char* name; std::string page, stamp, appearance; const char* message; };
    // Each later row breaks one rule of this accepted file. Its /CA null counts as absent, and its
    // rectangle is 0.005 wider than the form box, which passes while 0.02 does not. The form must
    // have no /Matrix at all, even an identity one, and its box must start at 0 0: [1 0 41 20] has
    // the right size but is refused.
    const Case cases[] = {
        {"engine stamp", page, stamp, form, nullptr},
        {"no annotations", "<< /Type /Page /Parent 2 0 R >>", stamp, form, "Watermark stamp missing"},
        {"empty annotations", "<< /Type /Page /Parent 2 0 R /Annots [] >>", stamp, form, "Watermark stamp missing"},
        {"annotations not an array", "<< /Type /Page /Parent 2 0 R /Annots 4 0 R >>", stamp, form, "Expected a PDF array"},
        {"other subtype", page, "<< /Subtype /Text /Name /ImageStamp >>", form, "Unexpected watermark stamp"},
        {"other name", page, "<< /Subtype /Stamp /Name /Approved >>", form, "Unexpected watermark stamp"},
        {"opacity set", page, "<< /Subtype /Stamp /Name /ImageStamp /CA 0.5 >>", form, "Unexpected watermark stamp"},
        {"optional content", page, "<< /Subtype /Stamp /Name /ImageStamp /OC 1 0 R >>", form, "Unexpected watermark stamp"},
        {"direct appearance", page, "<< /Subtype /Stamp /Name /ImageStamp /Rect [0 0 40 20] /AP << /N << >> >> >>", form,
         "Watermark appearance is not a stream"},
        {"rect too wide", page, "<< /Subtype /Stamp /Name /ImageStamp /Rect [0 0 40.02 20] /AP << /N 5 0 R >> >>", form,
         "Unexpected watermark appearance geometry"},
        {"identity matrix", page, stamp, "<< /Subtype /Form /BBox [0 0 40 20] /Matrix [1 0 0 1 0 0] /Length 0 >>",
         "Unexpected watermark appearance geometry"},
        {"moved box", page, stamp, "<< /Subtype /Form /BBox [1 0 41 20] /Length 0 >>", "Unexpected watermark appearance geometry"},
        {"image appearance", page, stamp, "<< /Subtype /Image /BBox [0 0 40 20] /Length 0 >>",
         "Unexpected watermark appearance geometry"},
        {"contents a number", "<< /Type /Page /Parent 2 0 R /Contents 7 /Annots [4 0 R] >>", stamp, form,
         "Unexpected page content stream"},
        {"contents a direct array", "<< /Type /Page /Parent 2 0 R /Contents [(x)] /Annots [4 0 R] >>", stamp, form,
         "Unexpected page content stream"},
    };
    // A null message marks the row that must succeed, for which the helper reports "(no error)".
    for (const auto& c : cases) {
        const QString message = formatErrorMessage([&] {
            flattenWatermarkStamp(file(c.page, c.stamp, c.appearance), 1, placementsFor(1));
        });
        EXPECT_EQ(message, c.message ? QString::fromLatin1(c.message) : QStringLiteral("(no error)")) << c.name;
    }
}

TEST(WatermarkStampPatchTest, GoldenUpdateOfAOnePageFile)
{
    const QByteArray input = classicPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Annots [5 0 R] >>",
        "<< /Length 0 >>\nstream\nendstream",
        "<< /Type /Annot /Subtype /Stamp /Name /ImageStamp /Rect [0 0 40 20] /AP << /N 6 0 R >> >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 40 20] /Length 0 >>\nstream\nendstream",
    });
    // The offsets expected below hold only for an input of this length, so a change in the
    // fixture's layout stops the test here.
    ASSERT_EQ(input.size(), 670);
    // The first object starts at 671, after the 670 input bytes and a newline. It takes 50 bytes,
    // so the next starts at 721, and that one's 103 bytes lead to 824. Objects are written as 7,
    // 8, 3, but the table lists them by ascending number. /Size is 9, one above the highest
    // number, and /Prev points to the old table.
    const QByteArray output = flattenWatermarkStamp(input, 1, {StampPlacement{40, 20, 150, 5}});
    // The objects start at 671, 721 and 824; the table at 983; the old table was at 467.
    const QByteArray expectedTail =
        "\n"
        "7 0 obj\n<< /Length 2 >>\nstream\nq\nendstream\nendobj\n"
        "8 0 obj\n<< /Length 54 >>\nstream\nQ\nq\n1.0 0 0 1.0 150.0 5.0 cm\n/DorvalinkWatermark Do\nQ\nendstream\nendobj\n"
        "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents [7 0 R 4 0 R 8 0 R] "
        "/Resources << /XObject << /DorvalinkWatermark 6 0 R >> >> >>\nendobj\n"
        "xref\n"
        "3 1\n0000000824 00000 n \n"
        "7 1\n0000000671 00000 n \n"
        "8 1\n0000000721 00000 n \n"
        "trailer\n<< /Size 9 /Root 1 0 R /Prev 467 >>\n"
        "startxref\n983\n%%EOF\n";
    EXPECT_EQ(output.mid(input.size()).toStdString(), expectedTail.toStdString());
    EXPECT_TRUE(qpdfCheckProblems(output).isEmpty()) << qpdfCheckProblems(output).toStdString();
}

/*
 * Feeds hand-written PDF text to the lexer and the document reader and compares the values, or the
 * exact text of the format error, that come back. Lexer tests parse a lone value, while reader
 * tests wrap numbered objects in a classic file or spell out the cross-reference table themselves.
 * Faults in the file's end, table or trailer surface while the reader is constructed, so there the
 * construction sits inside the checked lambda. Faults in objects, page trees and resources surface
 * only when those are asked for, so there the reader is built first.
 */
#include "engine/pdf/pdf_document_reader.h"
#include "engine/pdf/pdf_lexer.h"
#include "pdf/pdf_fixtures.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::engine;
using dorvalink::test::classicPdf;
using dorvalink::test::formatErrorMessage;

namespace {

// Reads one value from the start of the text and makes no check of what follows it.
PdfValue parse(std::string_view text)
{
    PdfLexer lexer(text);
    return lexer.parseValue(0);
}

QByteArray bytes(std::string_view text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Objects are numbered by position from 1: the catalog is 1, the tree node 2 and the page 3. A
// full trailer for them therefore has /Size 4.
const std::vector<std::string> kOnePage = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
};

} // namespace

TEST(PdfLexerTest, ValuesOfEveryKind)
{
    // The array in /I needs lookahead: "1 0 R" is one reference, but "1 0 3" begins the same way
    // and must come out as three integers.
    const PdfValue value = parse("<< /A null /B true /C -12 /D .5 /E 2e3 /F -3. /G (a\\) (b) c) /H <0aF> "
                                 "/I [1 0 R 1 2 1 0 3] /J#20K /L /M#2 / >>");
    const PdfDictionary& d = value.asDictionary();
    EXPECT_TRUE(d.find("A")->isNull());
    EXPECT_EQ(d.find("B")->asBool(), true);
    EXPECT_EQ(d.find("C")->asInteger(), -12);
    EXPECT_EQ(d.find("D")->asReal(), 0.5);
    EXPECT_EQ(d.find("E")->asReal(), 2000.0);
    EXPECT_EQ(d.find("F")->asReal(), -3.0);
    // Strings stay as written, delimiters included. The escaped parenthesis does not close the
    // string, and the inner pair is balanced.
    EXPECT_EQ(d.find("G")->asRawString().text, "(a\\) (b) c)");
    EXPECT_EQ(d.find("H")->asRawString().text, "<0aF>");
    const PdfArray expected{PdfRef{1, 0}, 1, 2, 1, 0, 3};
    EXPECT_EQ(d.find("I")->asArray(), expected);
    // "#20" is decoded to a space in the key. "#2" followed by a space is not a full two-digit
    // escape, so it stays as it is, and a lone slash is the empty name.
    EXPECT_EQ(d.find("J K")->asName().text, "L");
    EXPECT_EQ(d.find("M#2")->asName().text, "");
    // Keys keep the file's order.
    EXPECT_EQ(d.entries().front().first, "A");
    EXPECT_EQ(d.entries().back().first, "M#2");
}

TEST(PdfLexerTest, MalformedValuesFailWithTheirMessage)
{
    // The nesting limit lies exactly here: 65 open arrays are read, 66 are refused.
    const std::string deep(66, '[');
    const std::string fits = std::string(65, '[') + std::string(65, ']');
    EXPECT_NO_THROW(parse(fits));
    struct Case { std::string text; const char* message; };
    // A negative number cannot start a reference, so in "[-1 0 R]" the R is left over as an
    // unknown token. In "(open (string)" the only closing parenthesis ends the inner pair. 1e999
    // is beyond the range of a double and is refused instead of becoming infinity.
    const Case cases[] = {
        {deep, "PDF values nested too deeply"},
        {"<< /A 1 /A 2 >>", "Invalid PDF dictionary key"},
        {"<< 1 2 >>", "Invalid PDF dictionary key"},
        {"[-1 0 R]", "Unsupported PDF token"},
        {"(open (string)", "Truncated PDF string"},
        {"(ends in backslash\\", "Truncated PDF string"},
        {"<0a1b", "Truncated PDF hex string"},
        {"1e999", "Unsupported PDF token"},
        {"Infinity", "Unsupported PDF token"},
        {"[1 2", "Truncated PDF"},
        {"   % only a comment", "Truncated PDF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatErrorMessage([&] { parse(c.text); }), QString::fromLatin1(c.message)) << c.text;
}

TEST(PdfDocumentReaderTest, ReadsTableTrailerObjectsAndPages)
{
    PdfDocumentReader reader(classicPdf(kOnePage));
    EXPECT_EQ(reader.trailer().find("Size")->asInteger(), 4);
    const std::vector<PdfRef> pages = reader.pageRefs();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], (PdfRef{3, 0}));
    const auto box = parseCoordinates(*reader.resolveDictionary(pages[0]).find("MediaBox"));
    EXPECT_EQ(box, (std::array<double, 4>{0, 0, 612, 792}));
    // With no /Resources on the page or above it, the result is an empty dictionary and not an
    // error.
    EXPECT_TRUE(reader.inheritedResources(reader.resolveDictionary(pages[0])).empty());

    // /Root may also be a dictionary written directly in the trailer, and the pages found are the
    // same.
    PdfDocumentReader directRoot(classicPdf(kOnePage, "<< /Size 4 /Root << /Type /Catalog /Pages 2 0 R >> >>"));
    EXPECT_EQ(directRoot.pageRefs(), pages);
}

TEST(PdfDocumentReaderTest, EndOfFileMustBeStartxrefAndEof)
{
    const QByteArray good = classicPdf(kOnePage);
    // Only white space may follow the end marker; a single other character makes the reader miss
    // the ending.
    EXPECT_NO_THROW(PdfDocumentReader(good + " \r\n\n"));
    EXPECT_EQ(formatErrorMessage([&] { PdfDocumentReader(good + "x"); }), "Missing PDF cross reference");
    EXPECT_EQ(formatErrorMessage([&] { PdfDocumentReader(bytes("%PDF-1.7\n%%EOF\n")); }), "Missing PDF cross reference");
    // An offset too large for an integer is reported like a missing one. Offset 900 can be read
    // but lies past the end of the bytes, and offset 0 points at text that does not begin with
    // "xref".
    EXPECT_EQ(formatErrorMessage([&] { PdfDocumentReader(bytes("startxref\n99999999999999999999999\n%%EOF")); }),
              "Missing PDF cross reference");
    EXPECT_EQ(formatErrorMessage([&] { PdfDocumentReader(bytes("startxref\n900\n%%EOF")); }), "Truncated PDF");
    EXPECT_EQ(formatErrorMessage([&] { PdfDocumentReader(bytes("startxref\n0\n%%EOF")); }), "Expected PDF xref");
}

TEST(PdfDocumentReaderTest, RefusesAnythingButAFullUnencryptedRewrite)
{
    struct Case { const char* trailer; const char* message; };
    // A null message means the file is accepted, so /Encrypt null counts as absent. /Size must be
    // an integer above the highest object number: with objects 1 to 3, 4 passes while 3 and 4.0 do
    // not.
    const Case cases[] = {
        {"<< /Size 4 /Root 1 0 R /Encrypt null >>", nullptr},
        {"<< /Size 3 /Root 1 0 R >>", "Expected an unencrypted full PDF rewrite"},
        {"<< /Size 4.0 /Root 1 0 R >>", "Expected an unencrypted full PDF rewrite"},
        {"<< /Size 4 /Root 1 0 R /Prev 0 >>", "Expected an unencrypted full PDF rewrite"},
        {"<< /Size 4 /Root 1 0 R /XRefStm 9 >>", "Expected an unencrypted full PDF rewrite"},
        {"<< /Size 4 /Root 1 0 R /Encrypt 5 0 R >>", "Expected an unencrypted full PDF rewrite"},
    };
    for (const auto& c : cases) {
        const QString message = formatErrorMessage([&] { PdfDocumentReader(classicPdf(kOnePage, c.trailer)); });
        EXPECT_EQ(message, c.message ? QString::fromLatin1(c.message) : QStringLiteral("(no error)")) << c.trailer;
    }
}

TEST(PdfDocumentReaderTest, CrossReferenceEntriesAreChecked)
{
    // The header line takes 9 bytes, so object 1 starts at offset 9, the value used in the good
    // entries.
    const std::string head = "%PDF-1.7\n1 0 obj\n<< >>\nendobj\n";
    // The table goes straight after `head`, so the length of `head` is the startxref value. The
    // trailer has no /Root, and the accepted cases show that construction does not ask for one.
    auto withTable = [&](const std::string& table) {
        const std::string text = head + table + "trailer\n<< /Size 9 >>\nstartxref\n" + std::to_string(head.size())
            + "\n%%EOF\n";
        return bytes(text);
    };
    struct Case { std::string table; const char* message; };
    // The "0 99999" case claims far more entries than follow it, and offset 99999 lies outside
    // this short file. A null message again marks a table that is accepted.
    const Case cases[] = {
        {"xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \n", nullptr},
        {"xref\n-1 1\n0000000009 00000 n \n", "Invalid PDF cross reference"},
        {"xref\n0 99999\n", "Invalid PDF cross reference"},
        {"xref\n1 1\n0000099999 00000 n \n", "Invalid PDF object offset"},
        {"xref\n1 1\n0000000009 00000 x \n", "Invalid PDF cross reference entry"},
        {"xref\n1 1\n000000000a 00000 n \n", "Invalid PDF integer"},
        {"xref\n1 1\n0000000009 00000 n \n", nullptr},
        {"xrefs\n", "Expected PDF xref"},
    };
    for (const auto& c : cases) {
        const QString message = formatErrorMessage([&] { PdfDocumentReader(withTable(c.table)); });
        EXPECT_EQ(message, c.message ? QString::fromLatin1(c.message) : QStringLiteral("(no error)")) << c.table;
    }
}

TEST(PdfDocumentReaderTest, ALaterEntryForTheSameObjectWins)
{
    // Both subsections describe object 1, first at offset 0 and then at its real offset 9. Reading
    // 7 shows that the second replaced the first, and the count stays 1.
    const std::string head = "%PDF-1.7\n1 0 obj\n7\nendobj\n";
    const std::string text = head + "xref\n1 1\n0000000000 00000 n \n1 1\n0000000009 00000 n \ntrailer\n<< /Size 2 >>\n"
        + "startxref\n" + std::to_string(head.size()) + "\n%%EOF\n";
    PdfDocumentReader reader(QByteArray(text.data(), qsizetype(text.size())));
    EXPECT_EQ(reader.objectCount(), 1u);
    EXPECT_EQ(reader.resolve(PdfRef{1, 0}).asInteger(), 7);
}

TEST(PdfDocumentReaderTest, ResolvingFollowsAtMost64References)
{
    // Objects 1 to 65 each refer to the next; object 66 is a number.
    std::vector<std::string> objects;
    for (int i = 1; i <= 65; ++i)
        objects.push_back(std::to_string(i + 1) + " 0 R");
    objects.push_back("42");
    PdfDocumentReader reader(classicPdf(objects, "<< /Size 67 >>"));
    // The reference passed in counts as the first step: from object 3 the references to 3, 4 and
    // so on up to 66 make 64. Starting at object 2 adds one more.
    EXPECT_EQ(reader.resolve(PdfRef{3, 0}).asInteger(), 42); // 64 references
    EXPECT_EQ(formatErrorMessage([&] { reader.resolve(PdfRef{2, 0}); }), "Cyclic PDF reference"); // 65

    // A true loop ends with the same message as a chain that is merely too long. Null is not
    // accepted as an empty dictionary, nor a number as an array.
    PdfDocumentReader loop(classicPdf({"2 0 R", "1 0 R"}, "<< /Size 3 >>"));
    EXPECT_EQ(formatErrorMessage([&] { loop.resolve(PdfRef{1, 0}); }), "Cyclic PDF reference");
    EXPECT_EQ(formatErrorMessage([&] { loop.resolve(PdfRef{7, 0}); }), "Missing PDF object");
    EXPECT_EQ(formatErrorMessage([&] { loop.resolveDictionary(PdfValue()); }), "Expected a PDF dictionary");
    EXPECT_EQ(formatErrorMessage([&] { loop.resolveArray(PdfValue(1)); }), "Expected a PDF array");
}

TEST(PdfDocumentReaderTest, ObjectHeadersMustMatchTheirEntries)
{
    // The replacement has the same length, so the offsets in the table stay right and only the
    // header's number is wrong. The mismatch shows when object 2 is resolved, not at construction.
    QByteArray pdf = classicPdf({"<< >>", "<< >>"}, "<< /Size 3 >>");
    pdf.replace("2 0 obj", "3 0 obj");
    PdfDocumentReader reader(pdf);
    EXPECT_EQ(formatErrorMessage([&] { reader.resolve(PdfRef{2, 0}); }), "Expected PDF 2");
}

TEST(PdfDocumentReaderTest, PageTreesAreWalkedStrictly)
{
    struct Case { std::vector<std::string> objects; const char* message; };
    // A page listed twice is refused even though it forms no cycle, and a kid must be a reference,
    // not a dictionary written in place. The third tree lists itself as its own kid.
    const Case cases[] = {
        {{"<< /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 3 0 R] >>", "<< /Type /Page >>"}, "Invalid PDF page tree"},
        {{"<< /Pages 2 0 R >>", "<< /Type /Pages /Kids [<< /Type /Page >>] >>"}, "Invalid PDF page tree"},
        {{"<< /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R] >>"}, "Invalid PDF page tree"},
        {{"<< /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] >>", "<< /Type /Font >>"}, "Invalid PDF page tree node"},
        {{"<< /Pages 2 0 R >>", "<< /Type /Pages >>"}, "Expected a PDF array"},
        {{"<< >>"}, "Invalid PDF page tree"},
    };
    for (const auto& c : cases) {
        PdfDocumentReader reader(classicPdf(c.objects));
        EXPECT_EQ(formatErrorMessage([&] { reader.pageRefs(); }), QString::fromLatin1(c.message));
    }

    // A tree 64 levels below the root is walked; one more level is refused.
    auto chain = [](int levels) {
        std::vector<std::string> objects{"<< /Pages 2 0 R >>"};
        // Object 2 is made when i is 0 and points at object 3. Each node thus names the object
        // pushed after it, and the last one names the page: object 66 for 64 levels.
        for (int i = 0; i < levels; ++i)
            objects.push_back("<< /Type /Pages /Kids [" + std::to_string(i + 3) + " 0 R] >>");
        objects.push_back("<< /Type /Page >>");
        return classicPdf(objects);
    };
    PdfDocumentReader deepest(chain(64));
    EXPECT_EQ(deepest.pageRefs().size(), 1u);
    PdfDocumentReader tooDeep(chain(65));
    EXPECT_EQ(formatErrorMessage([&] { tooDeep.pageRefs(); }), "Invalid PDF page tree");
}

TEST(PdfDocumentReaderTest, ResourcesAreInheritedThroughParents)
{
    // Object 3 has no resources and its parent's are null, which counts as absent, so the search
    // goes on to object 1. Object 4 is its own parent and would otherwise be climbed forever.
    PdfDocumentReader reader(classicPdf({"<< /Resources << /Font << >> >> >>", "<< /Parent 1 0 R /Resources null >>",
                                         "<< /Parent 2 0 R >>", "<< /Parent 4 0 R >>"}));
    const PdfDictionary& inherited = reader.inheritedResources(reader.resolveDictionary(PdfRef{3, 0}));
    EXPECT_TRUE(inherited.contains("Font"));
    EXPECT_EQ(formatErrorMessage([&] { reader.inheritedResources(reader.resolveDictionary(PdfRef{4, 0})); }),
              "Cyclic PDF resources");
}

TEST(PdfDocumentReaderTest, CoordinatesAreFourFiniteNumbers)
{
    // Integers and reals may be mixed. Too few or too many items, an item that is no number and a
    // value that is no array share one message.
    EXPECT_EQ(parseCoordinates(parse("[0 -1.5 3 4]")), (std::array<double, 4>{0, -1.5, 3, 4}));
    for (const char* text : {"[0 0 1]", "[0 0 1 /A]", "[0 0 1 2 3]", "<< >>"})
        EXPECT_EQ(formatErrorMessage([&] { parseCoordinates(parse(text)); }), "Invalid PDF coordinates") << text;
}

/*
 * Checks the text that numbers and values are turned into, and the bytes an incremental update
 * adds to an existing file. An update runs in a fixed order: a reader opens the input, a change
 * set built on that reader collects new and replaced objects, and the writer takes all three with
 * the next free object number. The expected addition is worked out by hand, offsets included, and
 * the qpdf command then checks the whole file.
 */
#include "engine/pdf/pdf_document_reader.h"
#include "engine/pdf/pdf_incremental_writer.h"
#include "engine/pdf/pdf_lexer.h"
#include "engine/pdf/pdf_serializer.h"
#include "pdf/pdf_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace dorvalink;
using namespace dorvalink::engine;
using dorvalink::test::classicPdf;

TEST(PdfSerializerTest, NumbersNeverUseAnExponent)
{
    struct Case { double value; const char* text; };
    // Exponents are written out as zeros: -1.25e-10 moves the point ten places to give
    // -0.000000000125. Whole values such as 612 and 1e20 carry ".0", while 1.5e21 comes out as
    // bare digits.
    const Case cases[] = {
        {612.0, "612.0"}, {-3.0, "-3.0"}, {0.0, "0.0"}, {1.5, "1.5"}, {0.1, "0.1"},
        {1e-7, "0.0000001"}, {-1.25e-10, "-0.000000000125"}, {1.5e21, "1500000000000000000000"},
        {1e20, "100000000000000000000.0"}, {123456.789, "123456.789"}, {0.30000000000000004, "0.30000000000000004"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatPdfNumber(c.value), c.text) << c.text;
    EXPECT_EQ(formatPdfNumber(std::int64_t(-42)), "-42");

    // Every written real reads back as the same double.
    for (double value : {1.0 / 3, 2.0 / 3 * 1e-9, 5e-324, 1.7976931348623157e308, 595.2756}) {
        // The list includes the smallest and the largest positive double, which need the longest
        // runs of zeros.
        const std::string text = formatPdfNumber(value);
        EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        EXPECT_EQ(parsePdfReal(text), value) << text;
    }
    EXPECT_THROW(formatPdfNumber(std::numeric_limits<double>::infinity()), FormatError);
}

TEST(PdfSerializerTest, ValuesAreWrittenInTheirPdfForm)
{
    PdfDictionary dictionary;
    dictionary.set("Type", PdfName{"Page"});
    // Space, #, /, ( and bytes outside ASCII would break a name apart or be misread, so each
    // becomes # and two hex digits: a space is #20 and byte 80 is #80. Raw strings are passed
    // through with the escapes they already have.
    dictionary.set("A b#/", PdfName{std::string("x\x80(", 3)});
    dictionary.set("Kids", PdfArray{PdfRef{3, 0}, PdfValue(), true, PdfRawString{"(a\\)b)"}, 1, 2.5});
    dictionary.set("Empty", PdfDictionary());
    dictionary.set("Name", PdfName{""});
    EXPECT_EQ(serializePdfValue(dictionary),
              "<< /Type /Page /A#20b#23#2f /x#80#28 /Kids [3 0 R null true (a\\)b) 1 2.5] /Empty <<  >> /Name / >>");

    // What the reader reads, the writer writes back so that it reads the same.
    const std::string source = "<< /N#20a /b#ffc /L [1 -2 3.25 (s) <ab> [] << >> false] /R 12 0 R >>";
    // Values are compared, not text, since spacing and number forms may change. An escape takes
    // exactly two digits, so "#ffc" is byte ff followed by the letter c.
    PdfLexer lexer(source);
    const PdfValue value = lexer.parseValue(0);
    const std::string written = serializePdfValue(value);
    PdfLexer again(written);
    EXPECT_EQ(again.parseValue(0), value);
}

TEST(PdfIncrementalWriterTest, AppendsObjectsTableAndTrailerExactly)
{
    const QByteArray input = classicPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"},
                                        "<< /Size 3 /Root 1 0 R /ID [<01> <02>] >>");
    PdfDocumentReader reader(input);
    PdfChangeSet changes(reader);
    // /Size is 3, so the first new object gets number 3. Object 2 is then replaced under its old
    // number.
    EXPECT_EQ(changes.newStreamObject("q\n"), (PdfRef{3, 0}));
    changes.put(PdfRef{2, 0}, "<< /Type /Pages /Kids [] /Count 0 /X 1 >>");

    const QByteArray output = writeIncrementalUpdate(input, reader, changes, changes.nextObjectNumber());
    const qsizetype n = input.size();
    const std::string object3 = "3 0 obj\n<< /Length 2 >>\nstream\nq\nendstream\nendobj\n";
    const std::string object2 = "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 /X 1 >>\nendobj\n";
    // A newline separates the update from the input, so the first object starts one byte after the
    // old end. The bodies stand in the order they were added, 3 before 2, but the table lists them
    // by number.
    const qsizetype offset3 = n + 1;
    const qsizetype offset2 = offset3 + qsizetype(object3.size());
    const qsizetype xref = offset2 + qsizetype(object2.size());
    char table[128];
    // Each entry is 20 bytes long, counting the space and newline at its end, and each object gets
    // a subsection of its own although 2 and 3 are neighbours.
    std::snprintf(table, sizeof table, "xref\n2 1\n%010lld 00000 n \n3 1\n%010lld 00000 n \n", (long long)offset2,
                  (long long)offset3);
    // /Prev leads back to the input's own table, where unchanged objects are still found. /Root
    // and /ID are carried over, and /Size grows to 4 to cover the new object.
    const std::string expectedTail = "\n" + object3 + object2 + table
        + "trailer\n<< /Size 4 /Root 1 0 R /ID [<01> <02>] /Prev " + std::to_string(reader.startxref())
        + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";

    ASSERT_TRUE(output.startsWith(input));
    EXPECT_EQ(output.mid(n).toStdString(), expectedTail);
    EXPECT_TRUE(dorvalink::test::qpdfCheckProblems(output).isEmpty()) << dorvalink::test::qpdfCheckProblems(output).toStdString();
}

TEST(PdfIncrementalWriterTest, ChangeSetStartsAtTheTrailerSize)
{
    // Numbering follows /Size and not the highest object present: the file holds only object 1,
    // yet the next number is 7.
    PdfDocumentReader reader(classicPdf({"<< >>"}, "<< /Size 7 >>"));
    PdfChangeSet changes(reader);
    EXPECT_EQ(changes.nextObjectNumber(), 7);
    changes.newStreamObject("Q\n");
    EXPECT_EQ(changes.nextObjectNumber(), 8);
}

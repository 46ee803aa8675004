#include "fuzz/pdf_fuzz_steps.h"
#include "support/temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <string>

namespace {

QStringList filesIn(const QString& folder)
{
    QStringList paths;
    const QDir dir(QDir::cleanPath(folder));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

} // namespace

// The fuzzer's seeds and every input it has found a fault with go through the whole PDF layer again.
TEST(PdfFuzzReplayTest, SeedsAndFoundInputsOnlyRaiseTheAppsErrors)
{
    const QStringList files = filesIn(QStringLiteral(DORVALINK_FIXTURES_DIR "/../fuzz/seeds"))
        + filesIn(QStringLiteral(DORVALINK_FIXTURES_DIR "/pdf"));
    ASSERT_FALSE(files.isEmpty());
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        dorvalink::fuzz::exercisePdfLayer(dorvalink::test::readWholeFile(path));
    }
}

// Inputs built to exhaust a naive reader: deep nesting, long reference chains, huge counts and offsets.
// The reader refuses each with its own format error, and the rest of the PDF layer fails cleanly too.
TEST(PdfFuzzReplayTest, HostileShapesFailCleanly)
{
    const std::string tail = "\nstartxref\n9\n%%EOF\n";
    struct Case {
        std::string input;
        const char* readerError;
    };
    const Case cases[] = {
        {"%PDF-1.7\nxref\n0 1\n0000000000 65535 f \ntrailer\n" + std::string(100'000, '[') + tail, "PDF values nested too deeply"},
        {"%PDF-1.7\nxref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 " + std::string(100'000, '(') + tail, "Truncated PDF string"},
        {"%PDF-1.7\nxref\n9223372036854775807 9223372036854775807\n" + tail, "Invalid PDF cross reference"},
        {"%PDF-1.7\nxref\n9223372036854775800 1\n0000000000 00000 n \ntrailer\n<< /Size 9223372036854775807 >>" + tail, "Expected a PDF dictionary"},
        {"%PDF-1.7\nxref\n0 1\n0000000000 99999999999999999999 n \ntrailer\n<< >>" + tail, "Invalid PDF integer"},
        {"%PDF-1.7\nxref\n0 1\n0000000000 00000 n \ntrailer\n<< /Size 5 /Root 0 0 R >>" + tail, "Expected PDF 0"},
        {"startxref\n18446744073709551616\n%%EOF", "Missing PDF cross reference"},
    };
    for (const Case& c : cases) {
        const QByteArray bytes(c.input.data(), qsizetype(c.input.size()));
        SCOPED_TRACE(c.input.substr(0, 80));
        try {
            dorvalink::engine::PdfDocumentReader reader(bytes);
            reader.pageRefs();
            ADD_FAILURE() << "the reader took it";
        } catch (const dorvalink::FormatError& error) {
            EXPECT_EQ(error.message().toStdString(), c.readerError);
        }
        dorvalink::fuzz::exercisePdfLayer(bytes);
    }
}

/*
 * Runs the PDF reading code over a directory of sample files, first as they are and then after
 * qpdf has rewritten them. An original may be rejected, but only with an AppError; any other
 * exception escapes and fails the test. A rewrite must also open in PdfDocumentReader and show the
 * page count qpdf found. Files that qpdf cannot rewrite are skipped in the second test.
 */
#include "common/errors.h"
#include "engine/pdf/pdf_document_reader.h"
#include "engine/pdf/raster_page_geometry.h"
#include "support/temp_dir.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QDir>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::engine;

namespace {

// Sorted by name, so the order is the same on each run. A missing directory gives an empty list,
// which the first test turns into a failure.
QStringList corpusFiles()
{
    const QDir corpus(QStringLiteral(DORVALINK_CORPUS_DIR));
    QStringList paths;
    for (const QString& name : corpus.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
        paths << corpus.filePath(name);
    return paths;
}

// Everything the PDF layer reads of a file; each step either succeeds or fails with the app's own error.
void readEverything(const QByteArray& pdf)
{
    // Each step has its own catch, so a file the reader rejects still goes through the geometry
    // and memory steps.
    const auto attempt = [](auto&& step) {
        try {
            step();
        } catch (const AppError&) {
        }
    };
    attempt([&] {
        PdfDocumentReader reader(pdf);
        for (const PdfRef& page : reader.pageRefs())
            reader.inheritedResources(reader.resolveDictionary(page));
    });
    attempt([&] { readPageGeometries(pdf); });
    attempt([&] { estimatePageImageMemory(pdf); });
}

// The file rewritten the way the engine saves without compression: no object streams, no encryption.
std::optional<QByteArray> engineLikeRewrite(const QString& path, int& pageCount)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(path.toStdString().c_str());
        pageCount = int(QPDFPageDocumentHelper(pdf).getAllPages().size());
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.setObjectStreamMode(qpdf_o_disable);
        writer.setPreserveEncryption(false);
        writer.setLinearization(false);
        writer.write();
        auto buffer = writer.getBufferSharedPointer();
        // This constructor copies the bytes, so the result stays valid once qpdf's buffer is
        // released.
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception&) {
        return std::nullopt; // qpdf cannot open it without a password, or at all
    }
}

} // namespace

TEST(PdfCorpusTest, EveryCorpusFileReadsOrFailsWithAFormatError)
{
    const QStringList files = corpusFiles();
    ASSERT_FALSE(files.isEmpty()) << "no corpus at " << DORVALINK_CORPUS_DIR;
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        readEverything(dorvalink::test::readWholeFile(path));
    }
}

TEST(PdfCorpusTest, EngineLikeRewritesOfTheCorpusAreRead)
{
    int rewritten = 0;
    for (const QString& path : corpusFiles()) {
        SCOPED_TRACE(path.toStdString());
        int pageCount = 0;
        const auto rewrite = engineLikeRewrite(path, pageCount);
        if (!rewrite)
            continue;
        ++rewritten;
        // Built outside readEverything, so an AppError is not swallowed here: a rewrite that
        // cannot be opened fails the test.
        PdfDocumentReader reader(*rewrite);
        EXPECT_EQ(int(reader.pageRefs().size()), pageCount);
        readEverything(*rewrite);
    }
    // Skipped files pass silently, so this minimum keeps the test from succeeding with hardly any
    // rewrites checked.
    EXPECT_GE(rewritten, 20);
}

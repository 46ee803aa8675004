/*
 * Builds small PDFs and PNGs in memory for the engine tests and examines the files that the engine
 * saves. buildPdf writes a complete file with a matching cross-reference table, so a test starts
 * from sound input and damages it itself if it needs to. qpdfJson stores a saved file in a
 * temporary directory and parses what runQpdf prints about it, while isClassicUnencryptedRewrite
 * judges by the bytes alone. The qpdf command line tool has to be installed for the first of these
 * two.
 */
#include "pdf_fixtures.h"

#include "support/temp_dir.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace dorvalink::test {

// Object numbers follow from the order of appending: 1 catalog, 2 page tree, 3 font, then the
// pages, their contents and the optional Flate stream. With two pages these are 4 and 5, 6 and 7,
// and 8. References are written before their targets exist, so a new object must not shift this
// order.
QByteArray buildPdf(const QList<FixturePage>& pages, const QByteArray& flateStreamData)
{
    QList<QByteArray> objects; // object n is objects[n - 1]
    const int pageCount = static_cast<int>(pages.size());
    const int firstPage = 4;
    const int firstContent = firstPage + pageCount;
    const int extra = firstContent + pageCount;
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    QByteArray kids;
    for (int i = 0; i < pageCount; ++i)
        kids += QByteArray::number(firstPage + i) + " 0 R ";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageCount) + " >>";
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    for (int i = 0; i < pageCount; ++i) {
        const auto& page = pages[i];
        QByteArray resources = "<< /Font << /F1 3 0 R >>";
        if (i == 0 && !flateStreamData.isEmpty())
            resources += " /XObject << /Blob " + QByteArray::number(extra) + " 0 R >>";
        resources += " >>";
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(page.width) + " " +
                       QByteArray::number(page.height) + "] /Rotate " + QByteArray::number(page.rotate) +
                       " /Resources " + resources + " /Contents " + QByteArray::number(firstContent + i) + " 0 R >>";
    }
    for (const auto& page : pages)
        objects << "<< /Length " + QByteArray::number(page.content.size()) + " >>\nstream\n" + page.content +
                       "\nendstream";
    if (!flateStreamData.isEmpty())
        objects << "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Filter /FlateDecode /Length " +
                       QByteArray::number(flateStreamData.size()) + " >>\nstream\n" + flateStreamData + "\nendstream";

    QByteArray out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    QList<qsizetype> offsets;
    for (int n = 0; n < objects.size(); ++n) {
        // Noted before the object is added, so it points at the object's number, as the
        // cross-reference table requires.
        offsets << out.size();
        out += QByteArray::number(n + 1) + " 0 obj\n" + objects[n] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // One entry more than there are objects, for the free entry 0. Each entry must be exactly 20
    // bytes long, which is why there is a space before the line break.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// Returns only the standard output. If the tool cannot be started, the test is marked as failed,
// the result is empty and exitCode keeps its old value.
QByteArray runQpdf(const QStringList& arguments, int* exitCode)
{
    QProcess process;
    process.start(QStringLiteral("qpdf"), arguments);
    if (!process.waitForStarted()) {
        ADD_FAILURE() << "the qpdf command line tool is missing (./dev setup installs it)";
        return {};
    }
    process.waitForFinished(60'000);
    if (exitCode)
        *exitCode = process.exitCode();
    return process.readAllStandardOutput();
}

Json qpdfJson(const QByteArray& pdf, const QString& password)
{
    TempDir dir;
    const QString path = dir.writeFile(QStringLiteral("in.pdf"), pdf);
    QStringList arguments{QStringLiteral("--json=2"), QStringLiteral("--json-key=pages"),
                          QStringLiteral("--json-key=qpdf")};
    if (!password.isEmpty())
        arguments << QStringLiteral("--password=") + password;
    arguments << path;
    return Json::parse(runQpdf(arguments).toStdString());
}

QByteArray makePng(int width, int height, bool translucent)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(translucent ? QColor(200, 30, 30, 128) : QColor(20, 60, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool isClassicUnencryptedRewrite(const QByteArray& pdf)
{
    // Anchored to the end of the file, so the offset comes from the last startxref.
    static const QRegularExpression tail(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    const auto match = tail.match(QString::fromLatin1(pdf));
    if (!match.hasMatch())
        return false;
    const qsizetype xref = match.captured(1).toLongLong();
    // A classic table begins with the word "xref" at that offset, while a cross-reference stream
    // would begin with an object number. An offset beyond the end yields no bytes and so false.
    // Exactly one startxref rules out appended revisions.
    return pdf.mid(xref, 4) == "xref" && !pdf.contains("/ObjStm") && !pdf.contains("/XRefStm") &&
           !pdf.contains("/Type /XRef") && !pdf.contains("/Encrypt") && pdf.count("startxref") == 1;
}

QString corpusPath(const char* name) { return QStringLiteral(DORVALINK_CORPUS_DIR "/") + QLatin1String(name); }

} // namespace dorvalink::test

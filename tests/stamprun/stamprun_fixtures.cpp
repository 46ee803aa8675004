/*
 * Builds small PDFs byte by byte and reads PDFs back through qpdf and mutool, so that what the
 * engine wrote is judged by other programs. The readers are stateless: each starts its tools anew
 * on the given path and turns their text or JSON into plain values. Those that search or compare
 * whole files first let qpdf write a decrypted, uncompressed copy into a temporary directory that
 * goes when the call returns. Two normalised documents are then compared by a recursive walk that
 * names the first difference.
 */
#include "stamprun_fixtures.h"

#include "engine/pdf_engine_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QFile>

#include <gtest/gtest.h>

namespace dorvalink::test {
namespace {

// Fixed notation with three decimals, since PDF syntax has no exponent form: 612 becomes 612.000.
QByteArray number(double value) { return QByteArray::number(value, 'f', 3); }

} // namespace

QByteArray makePdf(const std::vector<FixturePage>& pages)
{
    // Objects: 1 catalog, 2 pages, 3 font, then per page: page, contents, and optionally image and widget.
    std::vector<QByteArray> objects(3);
    QByteArray kids;
    QByteArray fields;
    const int firstPage = 4;
    // The next free object number. Object n lies at index n - 1 of the list. A first page with
    // both an image and a field takes 4 for itself, 5 for its contents, 6 for the image, 7 for the
    // widget and, further down, 8 for the widget's appearance, so the second page starts at 9.
    int next = firstPage;
    std::vector<QByteArray> pageObjects;
    for (const FixturePage& page : pages) {
        const int pageObject = next++;
        const int contentObject = next++;
        // Numbers are handed out before any body is written, because the page dictionary refers to
        // objects that come after it. 0 stands for "not there"; it can't be a real object, as
        // entry 0 of the table heads the free list.
        const int imageObject = page.declaredImageSide ? next++ : 0;
        const int widgetObject = page.formField ? next++ : 0;
        kids += QByteArray::number(pageObject) + " 0 R ";
        // The baseline sits at half the page height, 396.000 on a page 792 high. A page without
        // text still gets a content stream, which may be empty.
        QByteArray content = page.text ? "BT /F1 24 Tf 72 " + number(page.height / 2) + " Td (Page text) Tj ET" : "";
        // The picture covers 10 by 10 units at the origin whatever its declared side. The q and Q
        // pair keeps that scaling from reaching anything drawn later.
        if (imageObject)
            content += " q 10 0 0 10 0 0 cm /Im1 Do Q";
        QByteArray resources = "<< /Font << /F1 3 0 R >>";
        if (imageObject)
            resources += " /XObject << /Im1 " + QByteArray::number(imageObject) + " 0 R >>";
        resources += " >>";
        QByteArray pageText = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(page.width) + " " +
                              number(page.height) + "] /Resources " + resources + " /Contents " +
                              QByteArray::number(contentObject) + " 0 R";
        if (page.rotate)
            pageText += " /Rotate " + QByteArray::number(page.rotate);
        if (widgetObject)
            pageText += " /Annots [" + QByteArray::number(widgetObject) + " 0 R]";
        pageText += " >>";
        objects.resize(size_t(next));
        objects[size_t(pageObject - 1)] = pageText;
        objects[size_t(contentObject - 1)] =
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
        // Only the declared size grows with the side: 1000 declares a million grey samples while
        // the stream still holds one byte. A test can thus have a huge image in a tiny file.
        if (imageObject) {
            const QByteArray side = QByteArray::number(*page.declaredImageSide);
            objects[size_t(imageObject - 1)] = "<< /Type /XObject /Subtype /Image /Width " + side + " /Height " + side +
                                               " /BitsPerComponent 8 /ColorSpace /DeviceGray /Length 1 >>\nstream\n"
                                               "\x80\nendstream";
        }
        if (widgetObject) {
            // The field brings its own appearance, so its value is drawn without a viewer having
            // to generate it. The form's box of 228 by 28 is exactly the size of the widget's
            // rectangle, 300 - 72 by 100 - 72, so nothing is scaled.
            const QByteArray appearance = "/Tx BMC BT /F1 12 Tf 2 6 Td (Field value) Tj ET EMC";
            const int appearanceObject = next++;
            objects.resize(size_t(next));
            objects[size_t(widgetObject - 1)] =
                "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Field value) /Rect [72 72 300 100] /P " +
                QByteArray::number(pageObject) + " 0 R /F 4 /AP << /N " + QByteArray::number(appearanceObject) +
                " 0 R >> >>";
            objects[size_t(appearanceObject - 1)] =
                "<< /Type /XObject /Subtype /Form /BBox [0 0 228 28] /Resources << /Font << /F1 3 0 R >> >> /Length " +
                QByteArray::number(appearance.size()) + " >>\nstream\n" + appearance + "\nendstream";
            fields += QByteArray::number(widgetObject) + " 0 R ";
        }
    }
    // The first three slots are filled last, since the page and field lists are complete only
    // after the loop. A document without fields gets no /AcroForm at all.
    objects[0] = "<< /Type /Catalog /Pages 2 0 R" +
                 (fields.isEmpty() ? QByteArray() : " /AcroForm << /Fields [" + fields + "] >>") + " >>";
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qsizetype(pages.size())) + " >>";
    objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

    // The second line is a comment of bytes above 127, the customary sign to other programs that
    // the file is binary.
    QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<qsizetype> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so the offset points at the first digit of its
        // number. The header is 15 bytes long, so object 1 starts at 15.
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(qsizetype(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(qsizetype(objects.size() + 1)) + "\n0000000000 65535 f \n";
    // Every table entry has to be exactly 20 bytes, because readers find entry n by
    // multiplication. Hence the padding to ten digits, 15 becoming 0000000015, and the space
    // before the line end.
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(qsizetype(objects.size() + 1)) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QString corpusFile(const QString& name) { return QStringLiteral(DORVALINK_CORPUS_DIR "/") + name; }

namespace {

// For qpdf only; mutool takes the password as a separate argument after -p. An empty password
// means that no option is passed.
QStringList passwordArgument(const QString& password)
{
    return password.isEmpty() ? QStringList() : QStringList{"--password=" + password};
}

} // namespace

// Boxes and rotation come from mutool, image sizes from qpdf, and the two are joined by page
// position. The mutool list decides how many pages are returned.
std::vector<PageFacts> inspectPages(const QString& path, const QString& password)
{
    std::vector<PageFacts> facts;
    const ToolResult boxes = runTool("mutool", QStringList{"pages"} << (password.isEmpty() ? QStringList() : QStringList{"-p", password}) << path);
    const QString text = QString::fromUtf8(boxes.output);
    // A page element spans several lines, so the dot has to match line ends too. The lazy group
    // stops at the first closing tag; a greedy one would take all pages as one.
    static const QRegularExpression pagePattern(R"re(<page pagenum="\d+">(.*?)</page>)re",
                                                QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression mediaPattern(R"re(<MediaBox l="([-\d.]+)" b="([-\d.]+)" r="([-\d.]+)" t="([-\d.]+)")re");
    static const QRegularExpression rotatePattern(R"re(<Rotate v="(-?\d+)")re");
    for (auto match = pagePattern.globalMatch(text); match.hasNext();) {
        const QString page = match.next().captured(1);
        PageFacts fact;
        const auto media = mediaPattern.match(page);
        // Right minus left, not right alone, because a box need not start at 0: from 10 to 622 is
        // 612 wide.
        fact.mediaWidth = media.captured(3).toDouble() - media.captured(1).toDouble();
        fact.mediaHeight = media.captured(4).toDouble() - media.captured(2).toDouble();
        // Without a Rotate element the capture is empty and toInt() gives 0, the PDF default.
        fact.rotate = rotatePattern.match(page).captured(1).toInt();
        facts.push_back(fact);
    }
    const ToolResult json = runTool("qpdf", QStringList{"--json=2", "--json-key=pages"} << passwordArgument(password) << path);
    const QJsonArray pages = QJsonDocument::fromJson(json.output).object().value("pages").toArray();
    for (qsizetype i = 0; i < pages.size() && size_t(i) < facts.size(); ++i)
        for (const QJsonValue image : pages[i].toObject().value("images").toArray())
            facts[size_t(i)].images.emplace_back(image.toObject().value("width").toInt(),
                                                 image.toObject().value("height").toInt());
    return facts;
}

std::vector<std::vector<QByteArray>> decodedPageImages(const QString& path)
{
    const ToolResult json = runTool("qpdf", QStringList{"--json=2", "--json-key=pages", path});
    const QJsonArray pages = QJsonDocument::fromJson(json.output).object().value("pages").toArray();
    // Sized up front, so a page without images keeps its place as an empty entry.
    std::vector<std::vector<QByteArray>> images(size_t(pages.size()));
    for (qsizetype i = 0; i < pages.size(); ++i)
        for (const QJsonValue image : pages[i].toObject().value("images").toArray()) {
            // qpdf names the image by reference, such as "12 0 R"; --show-object wants the 12
            // alone.
            const QString object = image.toObject().value("object").toString().section(' ', 0, 0);
            images[size_t(i)].push_back(
                runTool("qpdf", QStringList{"--show-object=" + object, "--filtered-stream-data", path}).output);
        }
    return images;
}

QString extractText(const QString& path, const QString& password)
{
    return QString::fromUtf8(
        runTool("mutool", QStringList{"draw", "-q", "-F", "txt", "-o", "-"} << (password.isEmpty() ? QStringList() : QStringList{"-p", password}) << path).output);
}

bool qpdfCheckPasses(const QString& path, const QString& password)
{
    const ToolResult result = runTool("qpdf", QStringList{"--check"} << passwordArgument(password) << path);
    // A file that qpdf only warns about fails as well, since warnings give exit code 3.
    return result.exitCode == 0 && result.output.contains("No syntax or stream encoding errors");
}

QString showEncryption(const QString& path, const QString& password)
{
    return QString::fromUtf8(runTool("qpdf", QStringList{"--show-encryption"} << passwordArgument(password) << path).output);
}

bool requiresPassword(const QString& path)
{
    // qpdf answers by exit code here: 0 means that a password is needed, other codes that it isn't
    // or that the call failed.
    return runTool("qpdf", QStringList{"--requires-password", path}).exitCode == 0;
}

QString suppliedPasswordKind(const QString& path, const QString& password)
{
    const QString report = showEncryption(path, password);
    static const QRegularExpression supplied(R"re(Supplied password is (user|owner) password)re");
    return supplied.match(report).captured(1);
}

int stampDrawCount(const QString& path, const QString& password)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.pdf");
    // Page contents are normally compressed, so the operator can be found as plain bytes only in
    // the QDF copy. A content stream shared by several pages counts once, as the file holds it
    // once.
    runTool("qpdf", QStringList{"--qdf", "--object-streams=disable", "--decrypt"} << passwordArgument(password) << path << plain);
    QFile file(plain);
    file.open(QIODevice::ReadOnly);
    return int(file.readAll().count("/DorvalinkWatermark Do"));
}

QJsonObject normalisedObjects(const QString& path, const QString& password)
{
    QTemporaryDir dir;
    const QString rewritten = dir.filePath("normalised.pdf");
    const ToolResult qdf = runTool("qpdf", QStringList{"--qdf", "--object-streams=disable", "--decrypt"}
                                               << passwordArgument(password) << path << rewritten);
    // Exit code 3 means that qpdf warned but still wrote the file, which is enough for a
    // comparison.
    EXPECT_TRUE(qdf.exitCode == 0 || qdf.exitCode == 3) << qdf.errors.toStdString();
    const ToolResult json =
        runTool("qpdf", QStringList{"--json-output=2", "--json-stream-data=inline", rewritten});
    EXPECT_EQ(json.exitCode, 0) << json.errors.toStdString();
    // The array holds two parts: general facts about the file, then the map of its objects and
    // trailer.
    const QJsonArray parts = QJsonDocument::fromJson(json.output).object().value("qpdf").toArray();
    QJsonObject objects = parts.at(1).toObject();
    QJsonObject trailer = objects.value("trailer").toObject();
    QJsonObject trailerValue = trailer.value("value").toObject();
    // Qt's JSON objects are values, so the removal changes a copy, which has to be put back level
    // by level to take effect.
    trailerValue.remove("/ID");
    trailer.insert("value", trailerValue);
    objects.insert("trailer", trailer);
    objects.insert("header", parts.at(0).toObject());
    return objects;
}

// Goes down only where both sides are objects, or arrays of equal length; anything else is
// compared and reported whole. PDF names bring their own slash, so a changed root shows as
// "/trailer/value//Root".
QString firstDifference(const QJsonValue& left, const QJsonValue& right, const QString& at)
{
    if (left.isObject() && right.isObject()) {
        const QJsonObject a = left.toObject(), b = right.toObject();
        // The keys of both sides, so that an entry found on just one of them is a difference too:
        // the other side yields an undefined value.
        QStringList keys = a.keys() + b.keys();
        keys.removeDuplicates();
        for (const QString& key : keys) {
            const QString found = firstDifference(a.value(key), b.value(key), at + "/" + key);
            if (!found.isEmpty())
                return found;
        }
        return {};
    }
    if (left.isArray() && right.isArray() && left.toArray().size() == right.toArray().size()) {
        const QJsonArray a = left.toArray(), b = right.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            const QString found = firstDifference(a.at(i), b.at(i), at + "[" + QString::number(i) + "]");
            if (!found.isEmpty())
                return found;
        }
        return {};
    }
    // Numbers compare by value: a real written 612.00 in one file and 612.0 in the other is the same.
    if (left == right)
        return {};
    // A JSON document can't hold a bare number or string, hence the array around the value. The
    // cut at 160 characters keeps inline stream data from flooding the message.
    const auto shown = [](const QJsonValue& value) {
        return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).left(160);
    };
    return at + ": " + shown(left) + " vs " + shown(right);
}

int liveEngineHandles()
{
    // The client is shared by the whole process, so handles left over from an earlier test count
    // here too.
    auto& client = engine::PdfEngineClient::shared();
    return client.routeCount() + client.retainedChannelCount();
}

} // namespace dorvalink::test

/*
 * Builds small PDFs in memory with the qpdf library, checks finished bytes with the qpdf command
 * and draws single pages with Qt PDF. The save builder lays out the page tree from plain
 * dictionaries, hangs the annotations on the first page, and only then writes everything out. The
 * helpers in the unnamed namespace supply the streams, resources and stamp it is put together
 * from. The check and the drawing take nothing but bytes, so they work on a fixture as well as on
 * the output of the code under test.
 */
#include "pdf/pdf_fixtures.h"

#include "support/temp_dir.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QProcess>

#include <cstdio>
#include <stdexcept>

namespace dorvalink::test {

namespace {

// The parsed entries are copied one by one into the dictionary the new stream already has. Callers
// leave out /Length, which the writer fills in from the data.
QPDFObjectHandle stream(QPDF& pdf, const std::string& dictionary, const std::string& data)
{
    QPDFObjectHandle handle = QPDFObjectHandle::newStream(&pdf, data);
    QPDFObjectHandle dict = QPDFObjectHandle::parse(dictionary);
    for (const auto& key : dict.getKeys())
        handle.getDict().replaceKey(key, dict.getKey(key));
    return handle;
}

// Each taken name gets a real but blank form, so the name is occupied and nothing is drawn. A
// default FixturePage yields an empty /XObject dictionary.
QPDFObjectHandle resourcesFor(QPDF& pdf, const FixturePage& page)
{
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    for (const auto& name : page.takenXObjectNames)
        xobjects.replaceKey("/" + name, stream(pdf, "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] >>", "\n"));
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    return resources;
}

QPDFObjectHandle stampAnnotation(QPDF& pdf, double width, double height)
{
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    // 2 by 2 pixels of three bytes each make the 12 bytes. The length is passed explicitly because
    // the data contains zero bytes, which would end a plain C string.
    QPDFObjectHandle image = stream(pdf,
        "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>",
        std::string("\xff\x00\x00\xff\x00\x00\xff\x00\x00\xff\x00\x00", 12));
    // An image fills the unit square, so the matrix scales it to the box: 40 by 20 gives
    // "40.000000 0 0 20.000000 0 0 cm".
    QPDFObjectHandle appearance = stream(pdf, "<< /Type /XObject /Subtype /Form /BBox [0 0 " + w + " " + h + "] >>",
                                         "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n");
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Im0", image);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    appearance.getDict().replaceKey("/Resources", resources);

    QPDFObjectHandle annotation = QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Stamp /Name /ImageStamp /F 4 /Rect [0 0 " + w + " " + h + "] >>");
    QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
    ap.replaceKey("/N", appearance);
    annotation.replaceKey("/AP", ap);
    return pdf.makeIndirectObject(annotation);
}

} // namespace

// `options.pages` must hold at least one page, because the annotations go on page 0.
QByteArray engineSaveWithStamp(const EngineSaveOptions& options)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    QPDFObjectHandle parent = root;
    // The root keeps this node as its single child and the pages hang below it. Pages then take
    // their size from here, and FixturePage::mediaBox is not used.
    if (options.nestedTree) {
        parent = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages /MediaBox [0 0 200 100] >>"));
        parent.replaceKey("/Parent", root);
        parent.replaceKey("/Resources", resourcesFor(pdf, FixturePage{}));
        root.replaceKey("/Kids", QPDFObjectHandle::newArray({parent}));
    }
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    for (const FixturePage& pageOptions : options.pages) {
        QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page >>");
        page.replaceKey("/Parent", parent);
        if (!options.nestedTree)
            page.replaceKey("/MediaBox", QPDFObjectHandle::parse(pageOptions.mediaBox));
        if (pageOptions.rotate != 0)
            page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(pageOptions.rotate));
        // A viewer joins the streams of a /Contents array, so the colour set in the first still
        // applies to the rectangle in the second and both variants paint the same square.
        const std::string square = "0 0 0 rg 80 40 20 20 re f\n";
        if (pageOptions.contents == FixturePage::Contents::single) {
            page.replaceKey("/Contents", stream(pdf, "<< >>", square));
        } else if (pageOptions.contents == FixturePage::Contents::array) {
            page.replaceKey("/Contents", QPDFObjectHandle::newArray(
                {stream(pdf, "<< >>", "0 0 0 rg\n"), stream(pdf, "<< >>", "80 40 20 20 re f\n")}));
        }
        // Without its own entry the page falls back on its parent's empty resources, and
        // takenXObjectNames has no effect.
        if (pageOptions.ownResources)
            page.replaceKey("/Resources", resourcesFor(pdf, pageOptions));
        kids.appendItem(pdf.makeIndirectObject(page));
    }
    // /Count is the number of pages below a node, not of its children: two nested pages give the
    // root one kid and a count of 2. In a flat tree both handles are the same node.
    parent.replaceKey("/Kids", kids);
    parent.replaceKey("/Count", QPDFObjectHandle::newInteger(kids.getArrayNItems()));
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(kids.getArrayNItems()));
    if (!options.nestedTree)
        root.replaceKey("/Resources", resourcesFor(pdf, FixturePage{}));

    // The handle shares the indirect page object, so adding /Annots now still reaches the page
    // already in the tree.
    QPDFObjectHandle first = kids.getArrayItem(0);
    QPDFObjectHandle annots = QPDFObjectHandle::newArray();
    annots.appendItem(pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Square /Rect [150 70 160 80] /C [0 0 1] >>")));
    annots.appendItem(stampAnnotation(pdf, options.stampWidth, options.stampHeight));
    first.replaceKey("/Annots", annots);

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setObjectStreamMode(qpdf_o_disable);
    writer.setCompressStreams(false);
    // A fixed /ID keeps the output the same from run to run.
    writer.setStaticID(true);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

QString qpdfCheckProblems(const QByteArray& pdf)
{
    TempDir dir;
    const QString path = dir.writeFile(QStringLiteral("check.pdf"), pdf);
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    // This is also false when the command cannot be started or is still running after 60 seconds.
    if (!qpdf.waitForFinished(60'000))
        throw std::runtime_error("qpdf --check did not run: is the qpdf command installed?");
    const QString output = QString::fromUtf8(qpdf.readAllStandardOutput() + qpdf.readAllStandardError());
    // A warning counts as a problem even with exit code 0. The fallback text keeps a silent
    // failure from looking like the empty result that means success.
    if (qpdf.exitStatus() != QProcess::NormalExit || qpdf.exitCode() != 0 || output.contains(QStringLiteral("WARNING")))
        return output.isEmpty() ? QStringLiteral("qpdf failed") : output;
    return {};
}

QImage renderPdfPage(const QByteArray& pdf, int page, double scale)
{
    // The buffer points at this copy and the document reads from the buffer, so they are declared
    // in that order and destroyed in reverse.
    QByteArray data = pdf;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready)
        return {};
    const QSizeF points = document.pagePointSize(page);
    // A 200 by 100 point page at scale 2 becomes 400 by 200 pixels.
    const QSize pixels(qRound(points.width() * scale), qRound(points.height() * scale));
    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    const QImage rendered = document.render(page, pixels, options);
    // Areas the page leaves unpainted can be transparent, so the drawing is laid over an opaque
    // white image before tests look at pixels.
    QImage onWhite(pixels, QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QPainter painter(&onWhite);
    painter.drawImage(0, 0, rendered);
    painter.end();
    document.close();
    return onWhite;
}

} // namespace dorvalink::test

/*
 * Writes an image-only PDF directly as bytes. Pages are collected first and serialised only in
 * save, which derives object numbers from the page index, writes the objects through ObjectWriter
 * and ends with a cross-reference table of the offsets noted on the way. addImagePage does not
 * test the budget: callers ask checkRoomForPage beforehand for an estimate, and save measures the
 * finished file.
 */
#include "engine/raster/raster_pdf_builder.h"

#include "engine/pdf_errors.h"

#include <cmath>

namespace dorvalink::engine {
namespace {

// Object layout: 1 catalog, 2 page tree, then per page: image, content stream, page.
constexpr int kFirstPageObject = 3;
constexpr int kObjectsPerPage = 3;
// Flat allowances for the text around the images, used for the estimate and for reserving memory,
// not for exact sizes.
constexpr qint64 kPerPageOverhead = 4096;
constexpr qint64 kDocumentOverhead = 8192;

// Page 0 gets objects 3, 4 and 5, page 1 gets 6, 7 and 8. References can therefore be written
// before their targets exist.
int imageObject(int page) { return kFirstPageObject + kObjectsPerPage * page; }
int contentObject(int page) { return imageObject(page) + 1; }
int pageObject(int page) { return imageObject(page) + 2; }

QByteArray reference(int object) { return QByteArray::number(object) + " 0 R"; }

// An image is drawn into the unit square, so the matrix scales that square to the page: "q 595 0 0
// 842 0 0 cm /I3 Do Q".
QByteArray contentStreamText(double widthPt, double heightPt, const QString& resourceName)
{
    using N = RasterPdfBuilder;
    return "q " + N::formatNumber(widthPt) + " 0 0 " + N::formatNumber(heightPt) + " 0 0 cm "
        + resourceName.toLatin1() + " Do Q\n";
}

class ObjectWriter {
public:
    // One slot more than there are objects, because entry 0 is the head of the free list; object
    // numbers then index the table directly.
    explicit ObjectWriter(int objectCount) : m_offsets(size_t(objectCount) + 1, 0)
    {
        // The comment line of bytes above 127 marks the file as binary for tools that would
        // otherwise treat it as text.
        m_out.append("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    }

    void object(int number, const QByteArray& body)
    {
        begin(number);
        m_out.append(body).append("\nendobj\n");
    }

    // /Length counts the data alone, not the line break put before "endstream".
    void stream(int number, const QByteArray& dictionaryEntries, const QByteArray& data)
    {
        begin(number);
        m_out.append("<< ").append(dictionaryEntries).append(dictionaryEntries.isEmpty() ? "/Length " : " /Length ").append(QByteArray::number(data.size()));
        m_out.append(" >>\nstream\n").append(data).append("\nendstream\nendobj\n");
    }

    // Call once, after every object has been written: it moves the buffer out, and a number never
    // written would be listed at offset 0.
    QByteArray finish(int rootObject)
    {
        const qint64 xrefOffset = m_out.size();
        const int size = int(m_offsets.size());
        m_out.append("xref\n0 ").append(QByteArray::number(size)).append("\n0000000000 65535 f \n");
        // A classic entry is exactly 20 bytes, hence the padding and the space before the line
        // break: offset 17 becomes "0000000017 00000 n ".
        for (int i = 1; i < size; ++i)
            m_out.append(QByteArray::number(m_offsets[size_t(i)]).rightJustified(10, '0')).append(" 00000 n \n");
        m_out.append("trailer\n<< /Size ").append(QByteArray::number(size)).append(" /Root ").append(reference(rootObject));
        m_out.append(" >>\nstartxref\n").append(QByteArray::number(xrefOffset)).append("\n%%EOF\n");
        return std::move(m_out);
    }

    void reserve(qint64 bytes) { m_out.reserve(qsizetype(bytes)); }

private:
    void begin(int number)
    {
        // Noted before the object header, since the table must point at the object number itself.
        m_offsets[size_t(number)] = m_out.size();
        m_out.append(QByteArray::number(number)).append(" 0 obj\n");
    }

    std::vector<qint64> m_offsets;
    QByteArray m_out;
};

} // namespace

QString RasterPdfBuilder::imageResourceName(int objectNumber) { return QStringLiteral("/I%1").arg(objectNumber); }

QByteArray RasterPdfBuilder::formatNumber(double value)
{
    // The bound keeps the conversion to qint64 in range; 595.0 is written as "595".
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QByteArray::number(qint64(value));
    QByteArray text = QByteArray::number(value, 'f', 5);
    // Stops at the point at the latest, so 9.999999 goes from "10.00000" to "10." and then "10",
    // keeping its integer zero.
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    // A tiny negative such as -0.000001 rounds to "-0.00000" and is trimmed to "-0".
    return text == "-0" ? QByteArray("0") : text;
}

void RasterPdfBuilder::checkRoomForPage(qint64 compressedBytes) const
{
    // Counts the page being asked about as well. For an empty builder the overhead is 4096 + 8192
    // = 12288 bytes, and a total equal to the limit still passes.
    const qint64 projected = m_embeddedBytes + compressedBytes + kPerPageOverhead * (pageCount() + 1) + kDocumentOverhead;
    if (projected > m_budget.maxPdfBytes)
        throw PdfLimitException(PdfLimitReason::pdfBytes);
}

void RasterPdfBuilder::addImagePage(double widthPt, double heightPt, int pixelWidth, int pixelHeight, QByteArray flateRgb)
{
    // The size must be read before the array is moved into the page.
    m_embeddedBytes += flateRgb.size();
    m_pages.push_back({widthPt, heightPt, pixelWidth, pixelHeight, std::move(flateRgb)});
}

QByteArray RasterPdfBuilder::save() const
{
    const int pages = pageCount();
    // Catalog and page tree plus three objects a page: two pages make 8.
    ObjectWriter writer(kFirstPageObject - 1 + kObjectsPerPage * pages);
    writer.reserve(m_embeddedBytes + kPerPageOverhead * pages + kDocumentOverhead);

    writer.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray kids;
    for (int page = 0; page < pages; ++page)
        kids.append(page ? " " : "").append(reference(pageObject(page)));
    writer.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");

    for (int page = 0; page < pages; ++page) {
        const Page& p = m_pages[size_t(page)];
        const QString resource = imageResourceName(imageObject(page));
        writer.stream(imageObject(page),
                      "/Type /XObject /Subtype /Image /Width " + QByteArray::number(p.pixelWidth) + " /Height "
                          + QByteArray::number(p.pixelHeight)
                          + " /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /FlateDecode",
                      p.flateRgb);
        writer.stream(contentObject(page), {}, contentStreamText(p.widthPt, p.heightPt, resource));
        writer.object(pageObject(page),
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + formatNumber(p.widthPt) + " "
                          + formatNumber(p.heightPt) + "] /Resources << /XObject << " + resource.toLatin1() + " "
                          + reference(imageObject(page)) + " >> >> /Contents " + reference(contentObject(page))
                          + " >>");
    }
    QByteArray bytes = writer.finish(1);
    // The earlier check is an estimate the caller may skip, so the real size decides here.
    if (bytes.size() > m_budget.maxPdfBytes)
        throw PdfLimitException(PdfLimitReason::pdfBytes);
    return bytes;
}

} // namespace dorvalink::engine

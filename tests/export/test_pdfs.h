/*
 * Builds a minimal PDF in memory, collecting the objects first and then writing them out while
 * noting their byte offsets for the cross-reference table.
 */
#pragma once

// Small, well-formed PDFs made on the spot for the export tests.

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <vector>

namespace dorvalink::test {

// A PDF with one empty page per size (points), with a correct cross-reference table.
inline QByteArray pdfWithPages(const std::vector<QSizeF>& pageSizes)
{
    std::vector<QByteArray> objects;
    QByteArray kids;
    // Objects 1 and 2 are the catalog and the page tree, so pages start at 3: two sizes give "3 0
    // R 4 0 R ".
    for (std::size_t i = 0; i < pageSizes.size(); ++i)
        kids += QByteArray::number(static_cast<int>(3 + i)) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(static_cast<int>(pageSizes.size())) + " >>");
    for (const QSizeF& size : pageSizes)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(size.width()) + " "
                          + QByteArray::number(size.height()) + "] >>");

    QByteArray pdf = "%PDF-1.4\n";
    std::vector<qsizetype> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the append, so the offset points at the object's own "N 0 obj" line.
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(static_cast<int>(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Object 0, the head of the free list, counts too: two pages make four objects and a table of
    // five entries.
    pdf += "xref\n0 " + QByteArray::number(static_cast<int>(objects.size() + 1)) + "\n0000000000 65535 f \n";
    // An entry must be exactly 20 bytes, hence the ten padded digits and the space before the
    // newline.
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(static_cast<int>(objects.size() + 1)) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace dorvalink::test

#pragma once

#include "engine/pdf_memory_budget.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace dorvalink::engine {

// Assembles the image-only PDF of rasterised pages: PDF 1.4 with one classic cross-reference table, one
// image XObject (raw Flate data, stored as given) and one content stream per page, pages in the order added.
class RasterPdfBuilder {
public:
    explicit RasterPdfBuilder(PdfMemoryBudget budget = kPdfMemoryBudget) : m_budget(budget) {}

    // Adds a page of widthPt × heightPt points showing one image of pixelWidth × pixelHeight pixels
    // scaled over the whole page. `flateRgb` is the zlib stream of the RGB pixels.
    void addImagePage(double widthPt, double heightPt, int pixelWidth, int pixelHeight, QByteArray flateRgb);

    // The bytes of the document; PdfLimitException (pdfBytes) when the file exceeds the budget.
    QByteArray save() const;

    // Throws PdfLimitException (pdfBytes) unless a page with `compressedBytes` of image data still fits.
    void checkRoomForPage(qint64 compressedBytes) const;

    qint64 embeddedBytes() const { return m_embeddedBytes; }
    int pageCount() const { return int(m_pages.size()); }

    // "/I" followed by the object number of the image.
    static QString imageResourceName(int objectNumber);
    // Integers in decimal; reals rounded to five decimals without trailing zeros or point.
    static QByteArray formatNumber(double value);

private:
    struct Page {
        double widthPt;
        double heightPt;
        int pixelWidth;
        int pixelHeight;
        QByteArray flateRgb;
    };

    PdfMemoryBudget m_budget;
    std::vector<Page> m_pages;
    qint64 m_embeddedBytes = 0;
};

} // namespace dorvalink::engine

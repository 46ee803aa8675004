#pragma once

// The page geometry that rasterising must keep: read before the pages are rendered, restored on the pages
// of the image-only PDF afterwards, plus the estimate of the embedded images a page decodes while rendering.

#include "engine/pdf/pdf_value.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace dorvalink::engine {

class PdfDocumentReader;

struct PageGeometry {
    std::array<double, 4> mediaBox{}; // x0, y0, x1, y1
    std::array<double, 4> cropBox{};
    int rotation = 0; // 0, 90, 180 or 270
    bool operator==(const PageGeometry&) const = default;
};

// The value of `key` on the page or its nearest ancestor (unresolved), or none.
std::optional<PdfValue> inheritedPageAttribute(PdfDocumentReader& reader, const PdfDictionary& page,
                                               std::string_view key);

std::vector<PageGeometry> readPageGeometries(const QByteArray& pdf);

// Per page, the decoded bytes (4 per pixel) of the images it draws, each image counted once per page.
// Sums saturate at the largest 64-bit value.
std::vector<std::int64_t> estimatePageImageMemory(const QByteArray& pdf);

// Puts the source's boxes and rotation back on the pages of the image-only PDF.
QByteArray restoreRasterPageGeometry(const QByteArray& imagePdf, const std::vector<PageGeometry>& geometries);

} // namespace dorvalink::engine

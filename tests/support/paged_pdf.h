#pragma once

// A small valid PDF of any number of pages, each with one line of text (for tests and benchmarks that need
// many real files quickly). Plain C++ on top of classicPdf.

#include "support/classic_pdf.h"

#include <string>
#include <vector>

namespace dorvalink::test {

inline QByteArray pagedPdf(int pageCount)
{
    // 1 catalog, 2 page tree, 3 font, then a page and its contents for each page.
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "",
                                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    for (int page = 0; page < pageCount; ++page) {
        const int pageObject = 4 + 2 * page;
        const std::string content = "BT /F1 24 Tf 72 400 Td (Page " + std::to_string(page + 1) + ") Tj ET";
        kids += std::to_string(pageObject) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                          "/Contents " + std::to_string(pageObject + 1) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) + " >>";
    return classicPdf(objects);
}

} // namespace dorvalink::test

#pragma once

// Everything the app's PDF layer does with an untrusted file, in one call: read it, walk its pages, read
// their geometry and image estimate, patch the stamp into it and restore raster geometry on it. Used by
// the libFuzzer target and by the regression test that replays what the fuzzer found.

#include "common/errors.h"
#include "engine/pdf/pdf_document_reader.h"
#include "engine/pdf/raster_page_geometry.h"
#include "engine/pdf/watermark_stamp_patch.h"

#include <QByteArray>

namespace dorvalink::fuzz {

template <typename Step>
void attemptPdfStep(Step&& step)
{
    try {
        step();
    } catch (const AppError&) {
        // A refusal with the app's own error is the expected outcome for a bad file.
    }
}

inline void exercisePdfLayer(const QByteArray& bytes)
{
    using namespace dorvalink::engine;
    std::size_t pageCount = 0;
    attemptPdfStep([&] {
        PdfDocumentReader reader(bytes);
        const auto pages = reader.pageRefs();
        pageCount = pages.size();
        for (const PdfRef& page : pages)
            reader.inheritedResources(reader.resolveDictionary(page));
    });
    attemptPdfStep([&] { readPageGeometries(bytes); });
    attemptPdfStep([&] { estimatePageImageMemory(bytes); });
    attemptPdfStep([&] {
        flattenWatermarkStamp(bytes, int(pageCount), std::vector<StampPlacement>(pageCount, StampPlacement{40, 20, 10, 10}));
    });
    attemptPdfStep([&] {
        PageGeometry geometry;
        geometry.mediaBox = {0, 0, 100, 100};
        geometry.cropBox = {0, 0, 100, 100};
        geometry.rotation = 90;
        restoreRasterPageGeometry(bytes, std::vector<PageGeometry>(pageCount, geometry));
    });
}

} // namespace dorvalink::fuzz

#pragma once

#include <cstdint>

namespace dorvalink::engine {

// The fixed memory limits every step of the stamping engine works under.
struct PdfMemoryBudget {
    // Largest PDF held in memory: a source, an intermediate save, a patched or rasterised document, an output.
    std::int64_t maxPdfBytes = 134'217'728;
    // Largest memory estimate of one rendered bitmap (a raster page or the stamp image).
    std::int64_t maxPageRenderBytes = 201'326'592;
    // Largest page bitmap plus decoded embedded images of one page while rasterising.
    std::int64_t maxEmbeddedDecodeBytes = 201'326'592;
};

inline constexpr PdfMemoryBudget kPdfMemoryBudget{};

// Widest, highest and largest bitmap (in pixels) any step renders.
inline constexpr std::int64_t kMaxBitmapPixels = 40'000'000;

} // namespace dorvalink::engine

#pragma once

namespace dorvalink::engine {

// A rectangle in PDF points: lower-left corner and size (a page's media box as the engine reports it, or
// the rectangle of the stamp annotation).
struct PdfBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

} // namespace dorvalink::engine

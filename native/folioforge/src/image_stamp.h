#pragma once

// The image stamp: a PNG decoded with libpng, placed as one Stamp annotation whose appearance is an
// untransformed Form drawing the image over the annotation's whole rectangle.

#include <qpdf/QPDF.hh>

#include <cstdint>
#include <vector>

namespace folioforge {

struct DecodedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;
    std::vector<std::uint8_t> alpha; // empty when every pixel is opaque
};

// Refuses malformed PNGs and images above 40,000,000 pixels.
DecodedImage decodePng(const std::vector<std::uint8_t>& png);

struct StampRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Appends the stamp last to the page's own /Annots array (a direct copy when the array was shared).
void addImageStamp(QPDF& pdf, int pageIndex, const DecodedImage& image, const StampRect& rect, double opacity);

} // namespace folioforge

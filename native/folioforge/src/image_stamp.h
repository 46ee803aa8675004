#pragma once

// The image stamp: a PNG decoded with libpng (or planes deflated by the caller), placed as one Stamp annotation whose appearance is an
// untransformed Form drawing the image over the annotation's whole rectangle.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <string>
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

// An image as it is embedded: its colour and alpha samples, each one zlib stream.
struct ImagePlanes {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string rgb;
    std::string alpha; // empty when every pixel is opaque
};

ImagePlanes deflatePlanes(const DecodedImage& image);

// Planes the caller deflated: `source` holds the colour stream, then the last `alphaLength` bytes are the
// alpha stream. Refuses sizes out of range (a size of 0, above 40,000,000 pixels, an alpha length beyond
// the source or leaving no colour stream); the streams themselves are taken as they are.
ImagePlanes splitPlanes(const std::vector<std::uint8_t>& source, std::int64_t width, std::int64_t height,
                        std::int64_t alphaLength);

struct StampRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// The streams of one stamp's form: its appearance and the image (with its soft mask) it draws. A kept
// document keeps them from one stamp to the next, so that each stamp adds no object to it.
struct StampFormStreams {
    QPDFObjectHandle appearance;
    QPDFObjectHandle image;
    QPDFObjectHandle mask; // unused while the stamp is opaque
};

// Makes the streams that are still missing and fills all of them: the appearance is an untransformed form
// of `width` × `height` that draws the image over its whole box.
void fillStampForm(QPDF& pdf, StampFormStreams& streams, const ImagePlanes& image, double width, double height,
                   double opacity);

// Appends the stamp last to the page's own /Annots array (a direct copy when the array was shared).
void addImageStamp(QPDF& pdf, int pageIndex, const ImagePlanes& image, const StampRect& rect, double opacity);

} // namespace folioforge

/*
 * Turns a PNG, or sample planes that are already deflated, into a stamp annotation on a PDF page.
 * A PNG passes through decodePng and deflatePlanes, a caller's buffer through splitPlanes, and
 * both end as ImagePlanes. fillStampForm writes these into an image, an optional soft mask and the
 * form that draws them, either into new streams or into those of an earlier stamp. addImageStamp
 * checks rectangle, opacity and page index before it makes an object, then hangs the form on a new
 * annotation.
 */
#include "image_stamp.h"

#include "parallel_deflate.h"

#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <png.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace folioforge {
namespace {

constexpr std::uint64_t kMaxStampPixels = 40'000'000;

// Plain decimal, never an exponent, at most four decimals.
std::string number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", v);
    std::string s = text;
    // Stripping ends at the decimal point, so 10.0000 becomes 10 and not 1, and 12.5000 becomes
    // 12.5. A tiny negative such as -0.00001 prints as -0.0000 and shrinks to -0, which the last
    // line turns into 0.
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

QPDFObjectHandle realObject(double v) { return QPDFObjectHandle::newReal(number(v)); }

// Gives `image` (a stream made anew or kept from an earlier stamp) the deflated samples and their
// description; an image made anew gets its stream first.
void fillImage(QPDF& pdf, QPDFObjectHandle& image, std::uint32_t width, std::uint32_t height, const char* colorSpace,
               const std::string& deflated)
{
    // The new stream is stored through the reference, so the caller's StampFormStreams keeps it
    // for the next fill.
    if (!image.isStream())
        image = QPDFObjectHandle::newStream(&pdf);
    // The samples are already a zlib stream, which is what /FlateDecode expects; the null
    // parameters mean that no predictor was applied.
    image.replaceStreamData(deflated, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    QPDFObjectHandle dict = image.getDict();
    // A reused image may still point to the mask of an earlier translucent stamp, which would
    // shine through an opaque one. fillStampForm sets the key again afterwards when there is
    // alpha.
    dict.removeKey("/SMask");
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(colorSpace));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
}

} // namespace

DecodedImage decodePng(const std::vector<std::uint8_t>& png)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        throw std::runtime_error("invalid stamp PNG");
    // Frees libpng's read state when a check or the allocation below throws.
    std::unique_ptr<png_image, void (*)(png_imagep)> guard(&image, png_image_free);
    // The size comes from the header and is tested before the pixel buffer is allocated. The
    // product is formed in 64 bits, where two 32-bit sizes cannot overflow.
    if (image.width == 0 || image.height == 0 || std::uint64_t{image.width} * image.height > kMaxStampPixels)
        throw std::runtime_error("stamp PNG too large");
    // libpng converts whatever colour type the file has to four 8-bit samples per pixel, so the
    // loop below handles a single layout.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        throw std::runtime_error("invalid stamp PNG");
    // A completed read has already released libpng's state, so the guard has nothing left to free.
    guard.release();

    // The colour samples are packed towards the front of the same buffer (each RGB triple lands at or
    // before its RGBA source), so a large stamp needs no second full-size buffer.
    DecodedImage out;
    out.width = image.width;
    out.height = image.height;
    const std::size_t count = std::size_t{image.width} * image.height;
    std::vector<std::uint8_t> alpha(count);
    bool translucent = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* source = pixels.data() + 4 * i;
        // Source and target overlap, so the whole pixel is read before any of it is written: pixel
        // 1 is read from bytes 4 to 7 and written to bytes 3 to 5.
        const std::uint8_t red = source[0], green = source[1], blue = source[2];
        alpha[i] = source[3];
        translucent = translucent || alpha[i] != 255;
        std::uint8_t* target = pixels.data() + 3 * i;
        target[0] = red;
        target[1] = green;
        target[2] = blue;
    }
    pixels.resize(count * 3);
    out.rgb = std::move(pixels);
    // One pixel below 255 is enough to keep the plane. Left empty, it makes deflatePlanes skip it
    // and fillStampForm omit the soft mask.
    if (translucent)
        out.alpha = std::move(alpha);
    return out;
}

ImagePlanes deflatePlanes(const DecodedImage& image)
{
    ImagePlanes planes;
    planes.width = image.width;
    planes.height = image.height;
    planes.rgb = zlibCompress(image.rgb.data(), image.rgb.size());
    if (!image.alpha.empty())
        planes.alpha = zlibCompress(image.alpha.data(), image.alpha.size());
    return planes;
}

ImagePlanes splitPlanes(const std::vector<std::uint8_t>& source, std::int64_t width, std::int64_t height,
                        std::int64_t alphaLength)
{
    // Both sides are bounded before they are multiplied, so the product is at most 40,000,000
    // squared, 1.6e15, and fits in 64 bits.
    if (width <= 0 || height <= 0 || width > std::int64_t(kMaxStampPixels) || height > std::int64_t(kMaxStampPixels) ||
        std::uint64_t(width) * std::uint64_t(height) > kMaxStampPixels)
        throw std::runtime_error("stamp planes too large");
    const auto total = static_cast<std::int64_t>(source.size());
    if (alphaLength < 0 || alphaLength >= total)
        throw std::runtime_error("invalid stamp planes");
    // With 100 bytes and an alphaLength of 30 the split is at 70: bytes 0 to 69 are colour, 70 to
    // 99 alpha. An alphaLength of 0 puts it at the end, and the empty alpha plane means an opaque
    // image.
    const auto split = source.begin() + (total - alphaLength);
    ImagePlanes planes;
    planes.width = static_cast<std::uint32_t>(width);
    planes.height = static_cast<std::uint32_t>(height);
    planes.rgb.assign(source.begin(), split);
    planes.alpha.assign(split, source.end());
    return planes;
}

namespace {

void checkStampBox(double width, double height, double opacity)
{
    // The finiteness test is needed for NaN, which compares false with everything and would pass
    // the range tests.
    if (!(std::isfinite(width) && std::isfinite(height)) || width <= 0 || height <= 0)
        throw std::invalid_argument("invalid stamp rectangle");
    if (!std::isfinite(opacity) || opacity < 0 || opacity > 1)
        throw std::invalid_argument("invalid stamp opacity");
}

} // namespace

void fillStampForm(QPDF& pdf, StampFormStreams& streams, const ImagePlanes& decoded, double width, double height,
                   double opacity)
{
    // Checked before any stream is touched, so a refused box leaves the streams of an earlier
    // stamp as they were.
    checkStampBox(width, height, opacity);

    fillImage(pdf, streams.image, decoded.width, decoded.height, "/DeviceRGB", decoded.rgb);
    if (!decoded.alpha.empty()) {
        fillImage(pdf, streams.mask, decoded.width, decoded.height, "/DeviceGray", decoded.alpha);
        // Has to follow the filling of the image, which removes /SMask.
        streams.image.getDict().replaceKey("/SMask", streams.mask);
    }

    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Im0", streams.image);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    std::string content = "q\n";
    if (opacity < 1) {
        // Opacity lives inside the appearance; the annotation itself carries no /CA.
        QPDFObjectHandle state = QPDFObjectHandle::newDictionary();
        state.replaceKey("/Type", QPDFObjectHandle::newName("/ExtGState"));
        // Images are painted with the non-stroking alpha /ca; /CA is the stroking one.
        state.replaceKey("/ca", realObject(opacity));
        state.replaceKey("/CA", realObject(opacity));
        QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
        states.replaceKey("/GS0", state);
        resources.replaceKey("/ExtGState", states);
        content += "/GS0 gs\n";
    }
    // A PDF image fills the unit square, so the matrix scales it to the box: 200 by 50 gives "200
    // 0 0 50 0 0 cm", which covers the /BBox below exactly.
    content += number(width) + " 0 0 " + number(height) + " 0 0 cm\n/Im0 Do\nQ\n";

    if (!streams.appearance.isStream())
        streams.appearance = QPDFObjectHandle::newStream(&pdf);
    streams.appearance.replaceStreamData(content, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    QPDFObjectHandle form = streams.appearance.getDict();
    form.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    form.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    form.replaceKey("/BBox", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                 realObject(0), realObject(0), realObject(width), realObject(height)}));
    form.replaceKey("/Resources", resources);
}

void addImageStamp(QPDF& pdf, int pageIndex, const ImagePlanes& decoded, const StampRect& rect, double opacity)
{
    if (!(std::isfinite(rect.x) && std::isfinite(rect.y)))
        throw std::invalid_argument("invalid stamp rectangle");
    // fillStampForm makes the same check, but here it comes before the page lookup and before
    // anything is added to the document.
    checkStampBox(rect.width, rect.height, opacity);
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    if (pageIndex < 0 || static_cast<std::size_t>(pageIndex) >= pages.size())
        throw std::out_of_range("page index out of range");
    QPDFObjectHandle page = pages[static_cast<std::size_t>(pageIndex)].getObjectHandle();

    StampFormStreams streams;
    fillStampForm(pdf, streams, decoded, rect.width, rect.height, opacity);

    QPDFObjectHandle normal = QPDFObjectHandle::newDictionary();
    normal.replaceKey("/N", streams.appearance);
    QPDFObjectHandle annotation = QPDFObjectHandle::newDictionary();
    annotation.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    annotation.replaceKey("/Subtype", QPDFObjectHandle::newName("/Stamp"));
    annotation.replaceKey("/Name", QPDFObjectHandle::newName("/ImageStamp"));
    // /Rect holds two corners, not a size: x 10 and width 200 give a right edge of 210. It is as
    // large as the form's /BBox, so a viewer shows the form unscaled.
    annotation.replaceKey("/Rect", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                       realObject(rect.x), realObject(rect.y), realObject(rect.x + rect.width),
                                       realObject(rect.y + rect.height)}));
    annotation.replaceKey("/F", QPDFObjectHandle::newInteger(4));
    annotation.replaceKey("/P", page);
    annotation.replaceKey("/AP", normal);

    // Only the array is new; its members are the same handles in the same order. An /Annots entry
    // that is not an array is replaced.
    QPDFObjectHandle annots = QPDFObjectHandle::newArray();
    QPDFObjectHandle existing = page.getKey("/Annots");
    if (existing.isArray())
        for (auto& member : existing.aitems())
            annots.appendItem(member);
    annots.appendItem(pdf.makeIndirectObject(annotation));
    page.replaceKey("/Annots", annots);
}

} // namespace folioforge

/*
 * Turns BGRA page bitmaps into zlib streams of RGB samples and checks them by inflating with zlib
 * itself. The helpers make a repeatable bitmap and work out its RGB bytes independently, so the
 * conversion is compared with a second, simpler one. Size is measured against a single deflate of
 * the same samples. Buffers that do not fit their dimensions, or hold a pixel that is not opaque,
 * must raise a StateError with a fixed message.
 */
#include "common/errors.h"
#include "engine/raster/raster_compression.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <random>

using namespace dorvalink;
using namespace dorvalink::engine;

namespace {

QByteArray inflateZlib(const QByteArray& compressed, qsizetype expectedSize)
{
    // The spare byte exposes a stream that is too long: one extra byte changes the returned size,
    // and more than that makes uncompress report an error.
    QByteArray out(expectedSize + 1, '\0');
    uLongf outSize = uLongf(out.size());
    const int status = uncompress(reinterpret_cast<Bytef*>(out.data()), &outSize,
                                  reinterpret_cast<const Bytef*>(compressed.constData()), uLong(compressed.size()));
    EXPECT_EQ(status, Z_OK);
    out.resize(qsizetype(outSize));
    return out;
}

// A page-like bitmap: runs of flat colour with noise, like a scanned page (compressible but not trivially).
QByteArray pageLikeBitmap(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray bgra(qsizetype(width) * height * 4, '\0');
    // Every fourth byte is alpha and must be 0xFF, or the conversion refuses the page. Of each
    // seven runs of 997 bytes the first is noise; the others cycle through 0xF0 to 0xF2.
    for (qsizetype i = 0; i < bgra.size(); ++i)
        bgra[i] = i % 4 == 3 ? char(0xFF) : char((i / 997) % 7 == 0 ? random() : 0xF0 + (i % 3));
    return bgra;
}

// The RGB bytes of a BGRA bitmap, one pixel after another.
QByteArray rgbOf(const QByteArray& bgra)
{
    QByteArray rgb;
    for (qsizetype i = 0; i + 3 < bgra.size(); i += 4)
        rgb.append(bgra[i + 2]).append(bgra[i + 1]).append(bgra[i]);
    return rgb;
}

} // namespace

TEST(RasterCompressionTest, EveryPageSizeGivesOneValidZlibStreamOfItsRgbSamples)
{
    // One pixel, exactly one band of rows, one row past it, and a page of many bands.
    struct Case { int width; int height; };
    const Case cases[] = {{1, 1}, {300, 64}, {300, 65}, {1275, 1650}};
    for (const auto& c : cases) {
        const QByteArray bgra = pageLikeBitmap(c.width, c.height, unsigned(c.width + c.height));
        const QByteArray compressed = convertAndCompressRaster(bgra, c.width, c.height);
        // A zlib stream has a two-byte header and a four-byte checksum, so anything shorter is
        // broken. Stopping here also protects the two index reads below.
        ASSERT_GE(compressed.size(), 6);
        EXPECT_EQ(uchar(compressed[0]), 0x78);
        EXPECT_EQ(uchar(compressed[1]), 0x9C);
        const qsizetype rgbSize = qsizetype(c.width) * c.height * 3;
        EXPECT_TRUE(inflateZlib(compressed, rgbSize) == rgbOf(bgra)) << c.width << "x" << c.height;
    }
}

TEST(RasterCompressionTest, CompressesAboutAsWellAsOneDeflate)
{
    const int width = 2000;
    const int height = 2100;
    const QByteArray bgra = pageLikeBitmap(width, height, 7);
    const QByteArray rgb = rgbOf(bgra);
    // Holds the buffer's capacity going into compress2 and the length actually written coming out.
    uLongf single = compressBound(uLong(rgb.size()));
    QByteArray reference(qsizetype(single), '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(reference.data()), &single,
                        reinterpret_cast<const Bytef*>(rgb.constData()), uLong(rgb.size()), 6),
              Z_OK);
    EXPECT_LT(double(convertAndCompressRaster(bgra, width, height).size()), double(single) * 1.02);
}

TEST(RasterCompressionTest, ConvertsBgraToRgbAndRefusesBadBuffers)
{
    // The explicit length fixes the size at two whole pixels. The first is blue 1, green 2, red 3,
    // so it comes out as 3, 2, 1.
    const QByteArray bgra("\x01\x02\x03\xFF\x10\x20\x30\xFF", 8);
    const QByteArray compressed = convertAndCompressRaster(bgra, 2, 1);
    EXPECT_EQ(inflateZlib(compressed, 6), QByteArray("\x03\x02\x01\x30\x20\x10", 6));

    struct Case { QByteArray buffer; int width; int height; const char* message; };
    // The buffer must hold width × height × 4 bytes, so 3 × 1 would need 12, not 8. For -2 × -1
    // the product is 8 and matches, so the signs need a check of their own. In the last case byte
    // 4 * 4 * 150 + 3 is the alpha of the first pixel in row 150.
    const Case cases[] = {
        {bgra, 3, 1, "Invalid raster buffer"},
        {bgra.left(7), 2, 1, "Invalid raster buffer"},
        {QByteArray(), 0, 0, "Invalid raster buffer"},
        {bgra, -2, -1, "Invalid raster buffer"},
        {QByteArray("\x01\x02\x03\xFE", 4), 1, 1, "Raster page is not opaque"},
        // A pixel that is not opaque far down the page, in a band of its own.
        {pageLikeBitmap(4, 200, 1).replace(4 * 4 * 150 + 3, 1, "\x7F", 1), 4, 200, "Raster page is not opaque"},
    };
    for (const auto& c : cases) {
        try {
            convertAndCompressRaster(c.buffer, c.width, c.height);
            ADD_FAILURE() << c.message;
        } catch (const StateError& error) {
            EXPECT_EQ(error.message(), QString::fromLatin1(c.message));
        }
    }
}

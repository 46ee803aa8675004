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
    QByteArray out(expectedSize + 1, '\0');
    uLongf outSize = uLongf(out.size());
    const int status = uncompress(reinterpret_cast<Bytef*>(out.data()), &outSize,
                                  reinterpret_cast<const Bytef*>(compressed.constData()), uLong(compressed.size()));
    EXPECT_EQ(status, Z_OK);
    out.resize(qsizetype(outSize));
    return out;
}

QByteArray pageLikeBytes(qsizetype size, unsigned seed)
{
    // Runs of flat colour with noise, like a scanned page: compressible but not trivially.
    std::mt19937 random(seed);
    QByteArray data(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char((i / 997) % 7 == 0 ? random() : 0xF0 + (i % 3));
    return data;
}

} // namespace

TEST(RasterCompressionTest, ParallelStreamIsOneValidZlibStream)
{
    for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype((1 << 20) + 7), qsizetype(9 << 20)}) {
        const QByteArray data = pageLikeBytes(size, unsigned(size));
        const QByteArray compressed = parallelZlibCompress(data);
        ASSERT_GE(compressed.size(), 6);
        EXPECT_EQ(uchar(compressed[0]), 0x78);
        EXPECT_EQ(uchar(compressed[1]), 0x9C);
        EXPECT_EQ(inflateZlib(compressed, size), data) << size;
    }
}

TEST(RasterCompressionTest, ParallelStreamCompressesAboutAsWellAsOneDeflate)
{
    const QByteArray data = pageLikeBytes(12 << 20, 7);
    uLongf single = compressBound(uLong(data.size()));
    QByteArray reference(qsizetype(single), '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(reference.data()), &single,
                        reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()), 6),
              Z_OK);
    EXPECT_LT(double(parallelZlibCompress(data).size()), double(single) * 1.02);
}

TEST(RasterCompressionTest, ConvertsBgraToRgbAndRefusesBadBuffers)
{
    const QByteArray bgra("\x01\x02\x03\xFF\x10\x20\x30\xFF", 8);
    const QByteArray compressed = convertAndCompressRaster(bgra, 2);
    EXPECT_EQ(inflateZlib(compressed, 6), QByteArray("\x03\x02\x01\x30\x20\x10", 6));

    struct Case { QByteArray buffer; qint64 pixels; const char* message; };
    const Case cases[] = {
        {bgra, 3, "Invalid raster buffer"},
        {bgra.left(7), 2, "Invalid raster buffer"},
        {QByteArray("\x01\x02\x03\xFE", 4), 1, "Raster page is not opaque"},
    };
    for (const auto& c : cases) {
        try {
            convertAndCompressRaster(c.buffer, c.pixels);
            ADD_FAILURE() << c.message;
        } catch (const StateError& error) {
            EXPECT_EQ(error.message(), QString::fromLatin1(c.message));
        }
    }
}

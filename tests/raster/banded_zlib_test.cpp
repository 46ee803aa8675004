#include "engine/raster/banded_zlib.h"

#include <gtest/gtest.h>

#include <zlib.h>

using namespace dorvalink::engine;

namespace {

// Row `row` of a pattern that differs in every row, so a band joined in the wrong place shows.
void writePatternRow(int row, qsizetype rowBytes, unsigned char* target)
{
    for (qsizetype i = 0; i < rowBytes; ++i)
        target[i] = uchar(row % 3 == 0 ? 0 : (row * 31 + i * 7) & 0xFF);
}

} // namespace

TEST(BandedZlib, InflatesToTheRowsInOrderAtAnyLevel)
{
    struct Case { int height; qsizetype rowBytes; int level; };
    const Case cases[] = {
        {1, 1, 1},
        {64, 300, 6},  // exactly one band
        {129, 37, 6},  // two full bands and one row
        {200, 1000, 1},
        {70, 16, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " rows of " << c.rowBytes << " at level " << c.level);
        const QByteArray stream = deflateRowBands(c.height, c.rowBytes, c.level, [&](int row, unsigned char* target) {
            writePatternRow(row, c.rowBytes, target);
        });
        QByteArray expected(c.height * c.rowBytes, Qt::Uninitialized);
        for (int row = 0; row < c.height; ++row)
            writePatternRow(row, c.rowBytes, reinterpret_cast<unsigned char*>(expected.data()) + row * c.rowBytes);

        // uncompress checks the header and the Adler-32 trailer too.
        QByteArray inflated(expected.size() + 1, '\0');
        uLongf inflatedLength = uLongf(inflated.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &inflatedLength,
                             reinterpret_cast<const Bytef*>(stream.constData()), uLong(stream.size())),
                  Z_OK);
        inflated.truncate(qsizetype(inflatedLength));
        EXPECT_EQ(inflated, expected);
    }
}

TEST(BandedZlib, NoRowsGiveNoStream)
{
    const auto never = [](int, unsigned char*) { FAIL() << "no row should be asked for"; };
    EXPECT_TRUE(deflateRowBands(0, 10, 6, never).isEmpty());
    EXPECT_TRUE(deflateRowBands(10, 0, 6, never).isEmpty());
}

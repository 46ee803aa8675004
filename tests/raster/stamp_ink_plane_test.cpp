#include "engine/raster/banded_zlib.h"
#include "engine/stamp/ink_plane_cache.h"
#include "engine/stamp/stamp_png_encoder.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace dorvalink::engine;

namespace {

// The colour plane as the encoder has always made it: every row the ink, deflated in bands at level 1.
QByteArray freshInkPlane(int width, int height, QColor ink)
{
    const unsigned char rgb[3] = {uchar(ink.red()), uchar(ink.green()), uchar(ink.blue())};
    return deflateRowBands(height, qsizetype(width) * 3, 1, [&](int, unsigned char* target) {
        for (int x = 0; x < width; ++x)
            std::memcpy(target + 3 * x, rgb, 3);
    });
}

QImage paintedStamp(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(width / 4, height / 4, width / 2, height / 3, Qt::black);
    return image;
}

} // namespace

TEST(StampInkPlane, KeptPlanesAreTheBytesAFreshDeflateMakes)
{
    struct Case { int width; int height; QColor ink; };
    const Case cases[] = {
        {300, 130, QColor(30, 40, 56)},
        {300, 130, QColor(200, 0, 0)},  // same size, other ink
        {301, 130, QColor(30, 40, 56)}, // other width
        {300, 65, QColor(30, 40, 56)},  // other height, within one band and one more row
        {1, 1, QColor(255, 255, 255)},
    };
    // Twice round, so the second pass is served from the cache and must still match each case's own plane.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "pass " << pass << ", " << c.width << "x" << c.height << " "
                                            << c.ink.name().toStdString());
            const StampPlanes planes = encodeStampPlanes(paintedStamp(c.width, c.height), c.ink, 0.5);
            EXPECT_EQ(planes.rgb, freshInkPlane(c.width, c.height, c.ink));
            EXPECT_FALSE(planes.alpha.isEmpty());
        }
    }
}

TEST(StampInkPlane, TheLeastRecentlyUsedPlaneGoesFirst)
{
    InkPlaneCache cache(2);
    std::map<int, int> made;
    const auto ask = [&](int width, QRgb ink = qRgb(1, 2, 3)) {
        return cache.bytesFor({width, 10, ink}, [&] {
            ++made[width];
            return QByteArray::number(width);
        });
    };
    EXPECT_EQ(ask(1), "1");
    EXPECT_EQ(ask(2), "2");
    EXPECT_EQ(ask(1), "1");      // used again: 2 is now the oldest
    EXPECT_EQ(ask(3), "3");      // 2 goes
    EXPECT_EQ(ask(1, qRgba(1, 2, 3, 0)), "1"); // the ink's alpha plays no part
    EXPECT_EQ(ask(2), "2");      // made again; 3 goes
    EXPECT_EQ(ask(1), "1");
    EXPECT_EQ(made, (std::map<int, int>{{1, 1}, {2, 2}, {3, 1}}));
}

TEST(StampInkPlane, AFailedPlaneIsNotKept)
{
    InkPlaneCache cache(8);
    int attempts = 0;
    const auto failing = [&] {
        ++attempts;
        return QByteArray();
    };
    EXPECT_TRUE(cache.bytesFor({5, 5, 0}, failing).isEmpty());
    EXPECT_TRUE(cache.bytesFor({5, 5, 0}, failing).isEmpty());
    EXPECT_EQ(attempts, 2);
}

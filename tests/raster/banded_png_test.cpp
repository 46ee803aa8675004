/*
 * Encodes a computed pixel pattern to PNG through a row callback, reads it back with Qt's own PNG
 * reader and compares every pixel. The pattern depends only on column and row, so the callback and
 * the comparison compute it separately and share no buffer. A zero width or height must give empty
 * bytes without the callback being run.
 */
#include "engine/raster/banded_png.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace dorvalink::engine;

namespace {

// A pattern that differs in every row and column, so a band written in the wrong place shows.
QRgb patternPixel(int x, int y) { return qRgba((x * 7) & 0xFF, (y * 13) & 0xFF, (x + y) & 0xFF, (x * y) & 0xFF); }

} // namespace

TEST(BandedPng, DecodesToTheRowsItWasGiven)
{
    struct Case { PngColorType type; int width; int height; };
    const Case cases[] = {
        {PngColorType::rgb, 1, 1},
        {PngColorType::rgb, 37, 64},   // exactly one band
        {PngColorType::rgb, 300, 129}, // two full bands and one row
        {PngColorType::rgba, 5, 200},
    };
    for (const auto& c : cases) {
        const bool withAlpha = c.type == PngColorType::rgba;
        // The callback must fill the whole row: three bytes a pixel for rgb, four for rgba. It
        // keeps no state between rows, so the result does not depend on the order in which they
        // are asked for.
        const QByteArray png = encodeBandedPng(c.width, c.height, c.type, [&](int row, unsigned char* target) {
            for (int x = 0; x < c.width; ++x) {
                const QRgb pixel = patternPixel(x, row);
                *target++ = uchar(qRed(pixel));
                *target++ = uchar(qGreen(pixel));
                *target++ = uchar(qBlue(pixel));
                if (withAlpha)
                    *target++ = uchar(qAlpha(pixel));
            }
        });
        const QImage decoded = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(decoded.size(), QSize(c.width, c.height)) << c.width << "x" << c.height;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // An rgb file carries no alpha and decodes as opaque. Pixel (1,1) is 7, 13, 2 with
                // alpha 1: rgba must return that 1, rgb must return 255.
                const QRgb expected = withAlpha ? patternPixel(x, y) : (patternPixel(x, y) | 0xFF000000u);
                ASSERT_EQ(decoded.pixel(x, y), expected) << "pixel " << x << "," << y;
            }
    }
}

TEST(BandedPng, AnEmptyImageHasNoPng)
{
    const auto never = [](int, unsigned char*) { FAIL() << "no row should be asked for"; };
    EXPECT_TRUE(encodeBandedPng(0, 10, PngColorType::rgb, never).isEmpty());
    EXPECT_TRUE(encodeBandedPng(10, 0, PngColorType::rgba, never).isEmpty());
}

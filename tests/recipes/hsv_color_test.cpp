// The colour wheel's arithmetic: conversions, the point under the pointer, swatches.
#include "workspace/recipes/hsv_color.h"

#include <gtest/gtest.h>

using namespace dorvalink::workspace;

TEST(HsvColor, EveryRgbComesBackExactly)
{
    for (int r = 0; r < 256; r += 5) {
        for (int g = 0; g < 256; g += 5) {
            for (int b = 0; b < 256; b += 5) {
                const int rgb = r << 16 | g << 8 | b;
                ASSERT_EQ(rgbFromHsv(hsvFromRgb(rgb)), rgb) << std::hex << rgb;
            }
        }
    }
    for (const int rgb : {0x1F2937, 0xE7464A, 0x010203, 0xFEFDFC, 0x7F8081})
        EXPECT_EQ(rgbFromHsv(hsvFromRgb(rgb)), rgb) << std::hex << rgb;
}

TEST(HsvColor, HueTakesTheMathematicalRemainder)
{
    // Red is the largest channel and blue beats green: a negative quotient that must wrap to just below 360.
    EXPECT_NEAR(hsvFromRgb(0xE7464A).hue, 358.509, 0.001);
    const struct {
        int rgb;
        double hue, saturation, value;
    } cases[] = {
        {0x000000, 0, 0, 0},   {0xFFFFFF, 0, 0, 1},  {0x808080, 0, 0, 128 / 255.0},
        {0xFF0000, 0, 1, 1},   {0x00FF00, 120, 1, 1}, {0x0000FF, 240, 1, 1},
        {0xFFFF00, 60, 1, 1},  {0xFF00FF, 300, 1, 1},
    };
    for (const auto& c : cases) {
        const HsvColor hsv = hsvFromRgb(c.rgb, 0.5);
        EXPECT_DOUBLE_EQ(hsv.hue, c.hue) << std::hex << c.rgb;
        EXPECT_DOUBLE_EQ(hsv.saturation, c.saturation) << std::hex << c.rgb;
        EXPECT_DOUBLE_EQ(hsv.value, c.value) << std::hex << c.rgb;
        EXPECT_DOUBLE_EQ(hsv.alpha, 0.5);
    }
}

TEST(HsvColor, ZeroBrightnessIsBlackWhateverTheHue)
{
    EXPECT_EQ(rgbFromHsv({1.0, 200.0, 0.8, 0.0}), 0x000000);
    EXPECT_EQ(rgbFromHsv({1.0, 359.0, 1.0, 1.0}), 0xFF0004);
    // Halves round away from zero: 0.5 / 255 above a whole channel step.
    EXPECT_EQ(rgbFromHsv({1.0, 0.0, 0.0, 127.5 / 255.0}), 0x808080);
}

TEST(HsvColor, ThePointerPicksHueByDirectionClockwiseAndSaturationByDistance)
{
    const HsvColor start{0.7, 10.0, 0.3, 0.4};
    const struct {
        QPointF point;
        double hue, saturation;
    } cases[] = {
        {{108, 108}, 0, 0},        // the exact centre: grey
        {{216, 108}, 0, 1},        // right, on the rim
        {{108, 216}, 90, 1},       // below: clockwise on screen
        {{54, 108}, 180, 0.5},     // left, half way
        {{108, 0}, 270, 1},        // above
        {{500, 108}, 0, 1},        // outside the disc stays on the rim
        {{-300, -300}, 225, 1},
    };
    for (const auto& c : cases) {
        const HsvColor picked = withHueSaturationAt(start, c.point);
        EXPECT_NEAR(picked.hue, c.hue, 1e-9) << c.point.x() << "," << c.point.y();
        EXPECT_NEAR(picked.saturation, c.saturation, 1e-9) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(picked.value, start.value);
        EXPECT_EQ(picked.alpha, start.alpha);
        // The handle goes back under the pointer, or onto the rim in the pointer's direction.
        const HsvColor again = withHueSaturationAt(start, colorWheelHandlePosition(picked));
        EXPECT_NEAR(again.saturation, picked.saturation, 1e-9);
        if (picked.saturation > 0)
            EXPECT_NEAR(again.hue, picked.hue, 1e-9);
    }
}

TEST(HsvColor, SwatchesAddTheLastWheelColourOnlyWhenNew)
{
    const QList<int> fixed{0x000000, 0x3B7CF2, 0x79D475, 0xF6D154, 0xE7464A, 0xFFFFFF};
    EXPECT_EQ(colorWheelSwatches(0xFFFFFF), fixed);
    EXPECT_EQ(colorWheelSwatches(0x1F2937), fixed + QList<int>{0x1F2937});

    // The check mark is dark on light swatches only.
    const struct {
        int rgb;
        bool light;
    } cases[] = {{0xFFFFFF, true}, {0xF6D154, true}, {0x79D475, true}, {0x000000, false},
                 {0x1F2937, false}, {0x3B7CF2, false}, {0xE7464A, false}};
    for (const auto& c : cases)
        EXPECT_EQ(isLightSwatch(c.rgb), c.light) << std::hex << c.rgb;
    EXPECT_EQ(hexColorText(0x1F2937), QStringLiteral("#1F2937"));
    EXPECT_EQ(hexColorText(0x00000A), QStringLiteral("#00000A"));
}

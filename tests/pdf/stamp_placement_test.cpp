#include "common/errors.h"
#include "engine/stamp_placement.h"
#include "engine/stamp_settings.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::engine;

namespace {

StampSettings settingsAt(WatermarkAnchor anchor, double offsetX = 0, double offsetY = 0)
{
    StampSettings settings;
    settings.anchor = anchor;
    settings.offsetX = offsetX;
    settings.offsetY = offsetY;
    return settings;
}

} // namespace

TEST(StampPlacementTest, GridCellsOffsetsAndRotationsOnAnA4Page)
{
    const PdfBox a4{0, 0, 595, 842};
    struct Case { const char* name; int rotation; StampSettings settings; double w, x, y; };
    const Case cases[] = {
        {"bottom right", 0, settingsAt(WatermarkAnchor::bottomRight), 300, 265.25, 42.1},
        {"top left", 0, settingsAt(WatermarkAnchor::topLeft), 300, 29.75, 699.9},
        {"center at 0", 0, settingsAt(WatermarkAnchor::center), 300, 147.5, 371},
        {"center at 90", 90, settingsAt(WatermarkAnchor::center), 300, 147.5, 371},
        {"center at 180", 180, settingsAt(WatermarkAnchor::center), 300, 147.5, 371},
        {"center at 270", 270, settingsAt(WatermarkAnchor::center), 300, 147.5, 371},
        {"offsets at 0", 0, settingsAt(WatermarkAnchor::center, 10, 20), 300, 157.5, 351},
        {"offsets at 90", 90, settingsAt(WatermarkAnchor::center, 10, 20), 300, 167.5, 361},
        {"offsets at 180", 180, settingsAt(WatermarkAnchor::center, 10, 20), 300, 137.5, 391},
        {"offsets at 270", 270, settingsAt(WatermarkAnchor::center, 10, 20), 300, 127.5, 381},
        {"top left at 90", 90, settingsAt(WatermarkAnchor::topLeft), 300, 29.75, 42.1},
        {"top left at -270", -270, settingsAt(WatermarkAnchor::topLeft), 300, 29.75, 42.1},
        {"top left at 450", 450, settingsAt(WatermarkAnchor::topLeft), 300, 29.75, 42.1},
        {"top left at -90", -90, settingsAt(WatermarkAnchor::topLeft), 300, 265.25, 699.9},
        {"top left at 45", 45, settingsAt(WatermarkAnchor::topLeft), 300, 29.75, 699.9},
        {"clamped right", 0, settingsAt(WatermarkAnchor::topRight, 500), 300, 295, 699.9},
        {"wide stamp keeps half the free space", 0, settingsAt(WatermarkAnchor::topLeft), 580, 7.5, 699.9},
    };
    for (const auto& c : cases) {
        const StampPlacement p = computeStampPlacement(c.rotation, c.settings, a4, c.w, 100);
        EXPECT_DOUBLE_EQ(p.x, c.x) << c.name;
        EXPECT_DOUBLE_EQ(p.y, c.y) << c.name;
        EXPECT_EQ(p.width, c.w) << c.name;
        EXPECT_EQ(p.height, 100) << c.name;
    }
}

TEST(StampPlacementTest, BoxesTheStampCannotFitAreRefusedNotClampedBlindly)
{
    const StampSettings settings = settingsAt(WatermarkAnchor::center);
    EXPECT_THROW(computeStampPlacement(0, settings, PdfBox{0, 0, 10, 10}, 20, 5), ArgumentError);
    EXPECT_THROW(computeStampPlacement(0, settings, PdfBox{0, 0, -5, 10}, 0, 0), ArgumentError);
    // A zero-size box with a zero-size stamp passes here; the form patch refuses the empty placement.
    const StampPlacement empty = computeStampPlacement(0, settings, PdfBox{3, 4, 0, 0}, 0, 0);
    EXPECT_EQ(empty, (StampPlacement{0, 0, 3, 4}));
}

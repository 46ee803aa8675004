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
    // A stamp seen 300 wide and 100 high. On a page shown turned by a quarter it turns with the page, so in
    // the page's own space it covers a box 100 wide and 300 high. Offsets move it right and down as seen:
    // at 90 that is up and right in the page's own space, at 270 down and left.
    const PdfBox a4{0, 0, 595, 842};
    struct Case { const char* name; int rotation; StampSettings settings; double w, x, y; int turn; };
    const Case cases[] = {
        {"bottom right", 0, settingsAt(WatermarkAnchor::bottomRight), 300, 265.25, 42.1, 0},
        {"top left", 0, settingsAt(WatermarkAnchor::topLeft), 300, 29.75, 699.9, 0},
        {"center at 0", 0, settingsAt(WatermarkAnchor::center), 300, 147.5, 371, 0},
        {"center at 90", 90, settingsAt(WatermarkAnchor::center), 300, 247.5, 271, 90},
        {"center at 180", 180, settingsAt(WatermarkAnchor::center), 300, 147.5, 371, 180},
        {"center at 270", 270, settingsAt(WatermarkAnchor::center), 300, 247.5, 271, 270},
        {"offsets at 0", 0, settingsAt(WatermarkAnchor::center, 10, 20), 300, 157.5, 351, 0},
        {"offsets at 90", 90, settingsAt(WatermarkAnchor::center, 10, 20), 300, 267.5, 281, 90},
        {"offsets at 180", 180, settingsAt(WatermarkAnchor::center, 10, 20), 300, 137.5, 391, 180},
        {"offsets at 270", 270, settingsAt(WatermarkAnchor::center, 10, 20), 300, 227.5, 261, 270},
        {"top left at 90", 90, settingsAt(WatermarkAnchor::topLeft), 300, 29.75, 42.1, 90},
        {"top left at -270", -270, settingsAt(WatermarkAnchor::topLeft), 300, 29.75, 42.1, 90},
        {"top left at 450", 450, settingsAt(WatermarkAnchor::topLeft), 300, 29.75, 42.1, 90},
        {"top left at -90", -90, settingsAt(WatermarkAnchor::topLeft), 300, 465.25, 499.9, 270},
        {"top left at 180", 180, settingsAt(WatermarkAnchor::topLeft), 300, 265.25, 42.1, 180},
        {"top left at 45", 45, settingsAt(WatermarkAnchor::topLeft), 300, 29.75, 699.9, 0},
        {"clamped right", 0, settingsAt(WatermarkAnchor::topRight, 500), 300, 295, 699.9, 0},
        {"wide stamp keeps half the free space", 0, settingsAt(WatermarkAnchor::topLeft), 580, 7.5, 699.9, 0},
    };
    for (const auto& c : cases) {
        const StampPlacement p = computeStampPlacement(c.rotation, c.settings, a4, c.w, 100);
        const bool quarter = c.turn == 90 || c.turn == 270;
        EXPECT_DOUBLE_EQ(p.x, c.x) << c.name;
        EXPECT_DOUBLE_EQ(p.y, c.y) << c.name;
        EXPECT_EQ(p.width, quarter ? 100 : c.w) << c.name;
        EXPECT_EQ(p.height, quarter ? c.w : 100) << c.name;
        EXPECT_EQ(p.rotation, c.turn) << c.name;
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

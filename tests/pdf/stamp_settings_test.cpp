/*
 * Pins down how a watermark recipe turns into engine stamp settings. One recipe goes through both
 * the export and the preview conversion, and the preview is compared as a whole with the export
 * result after its protection fields are reset. The colour conversion is checked by itself first
 * and then supplies the expected colour for the export.
 */
#include "engine/stamp_settings.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::engine;

namespace {

// Each protection field holds the opposite of what the preview must return, for example
// allowPrinting false here and true there, so a preview that passed one of them through unchanged
// would fail.
data::WatermarkSettings protectedRecipe()
{
    data::WatermarkSettings recipe;
    recipe.colorRgb = 0xFF8000;
    recipe.anchor = WatermarkAnchor::bottomLeft;
    recipe.offsetX = 12;
    recipe.offsetY = -3;
    recipe.rasterizePages = true;
    recipe.rasterDpi = 150;
    recipe.protectPdf = true;
    recipe.allowPrinting = false;
    recipe.allowCopying = true;
    recipe.allowEditing = true;
    recipe.requireOpenPassword = true;
    return recipe;
}

} // namespace

TEST(StampSettingsTest, ColourIsOpaqueSrgbFromThe24BitValue)
{
    EXPECT_EQ(srgbColorFromRgb(0xFF8000), (SrgbColor{1.0, 128 / 255.0, 0.0, 1.0}));
    EXPECT_EQ(srgbColorFromRgb(0x1F2937), (SrgbColor{31 / 255.0, 41 / 255.0, 55 / 255.0, 1.0}));
}

TEST(StampSettingsTest, ExportTakesEveryValueAndThePassword)
{
    const StampSettings settings = exportStampSettings(protectedRecipe(), QStringLiteral("secret"));
    EXPECT_EQ(settings.color, srgbColorFromRgb(0xFF8000));
    EXPECT_EQ(settings.anchor, WatermarkAnchor::bottomLeft);
    EXPECT_EQ(settings.offsetX, 12);
    EXPECT_EQ(settings.rasterDpi, 150);
    EXPECT_TRUE(settings.protectPdf);
    EXPECT_FALSE(settings.allowPrinting);
    EXPECT_TRUE(settings.allowCopying);
    EXPECT_TRUE(settings.allowEditing);
    EXPECT_TRUE(settings.requireOpenPassword);
    EXPECT_EQ(settings.openPassword, QStringLiteral("secret"));
}

TEST(StampSettingsTest, PreviewKeepsTheLookAndNeverProtects)
{
    const StampSettings preview = previewStampSettings(protectedRecipe());
    StampSettings expected = exportStampSettings(protectedRecipe(), QString());
    expected.protectPdf = false;
    expected.allowPrinting = true;
    expected.allowCopying = false;
    expected.allowEditing = false;
    expected.requireOpenPassword = false;
    EXPECT_EQ(preview, expected);
    EXPECT_TRUE(preview.rasterizePages);
}

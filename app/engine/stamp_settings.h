#pragma once

// The settings the stamping engine stamps with: the recipe's values in the engine's form (the colour as an
// sRGB colour, no font, since fonts travel separately) plus the output's open password.

#include <QString>

#include <cstdint>

namespace dorvalink::engine {

// Cells of the 3 × 3 placement grid, row by row from the top left, in the recipe's order.
enum class WatermarkAnchor { topLeft, topCenter, topRight, middleLeft, center, middleRight, bottomLeft, bottomCenter, bottomRight };

enum class WatermarkTextAlignment { left, center, right };

struct SrgbColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    bool operator==(const SrgbColor&) const = default;
};

// The recipe values both constructions read (everything but the font).
struct StampRecipeValues {
    double fontSize = 40;
    double opacity = 0.3;
    double rotationDegrees = -45;
    std::int64_t colorRgb = 0x1F2937;
    WatermarkAnchor anchor = WatermarkAnchor::center;
    WatermarkTextAlignment textAlignment = WatermarkTextAlignment::center;
    double offsetX = 0;
    double offsetY = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool rasterizePages = false;
    int rasterDpi = 300;
    bool protectPdf = true;
    bool allowPrinting = true;
    bool allowCopying = false;
    bool allowEditing = false;
    bool requireOpenPassword = false;
};

struct StampSettings {
    double fontSize = 40;
    double opacity = 0.3;
    double rotationDegrees = -45;
    SrgbColor color;
    WatermarkAnchor anchor = WatermarkAnchor::center;
    WatermarkTextAlignment textAlignment = WatermarkTextAlignment::center;
    double offsetX = 0;
    double offsetY = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool rasterizePages = false;
    int rasterDpi = 300;
    bool protectPdf = false;
    bool allowPrinting = true;
    bool allowCopying = false;
    bool allowEditing = false;
    bool requireOpenPassword = false;
    QString openPassword;

    bool operator==(const StampSettings&) const = default;
};

// The colour 0xRRGGBB as an opaque sRGB colour.
SrgbColor srgbColorFromRgb(std::int64_t colorRgb);

// What the export stamps with: every recipe value and the text of the open-password field.
StampSettings exportStampSettings(const StampRecipeValues& recipe, const QString& openPassword);

// What the preview stamps with: the look of the recipe, never protection.
StampSettings previewStampSettings(const StampRecipeValues& recipe);

} // namespace dorvalink::engine

#pragma once

// The settings the stamping engine stamps with: the recipe's values in the engine's form (the colour as an
// sRGB colour, no font, since fonts travel separately) plus the output's open password.

#include "data/watermark_anchor.h"
#include "data/watermark_settings.h"
#include "data/watermark_text_alignment.h"

#include <QString>

#include <cstdint>

namespace dorvalink::engine {

using data::WatermarkAnchor;
using data::WatermarkTextAlignment;

struct SrgbColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    bool operator==(const SrgbColor&) const = default;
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
StampSettings exportStampSettings(const data::WatermarkSettings& recipe, const QString& openPassword);

// What the preview stamps with: the look of the recipe, never protection.
StampSettings previewStampSettings(const data::WatermarkSettings& recipe);

} // namespace dorvalink::engine

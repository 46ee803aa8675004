#pragma once

// How a watermark text is drawn into its stamp image: the part of the stamp settings that changes the
// picture. The anchor and the offsets only move the finished image on the page, so they are not here.

#include "data/watermark_text_alignment.h"
#include "engine/stamp_settings.h"

#include <QColor>
#include <QString>

namespace dorvalink::engine {

struct StampImageStyle {
    double fontSize = 40;
    double opacity = 0.3;
    double rotationDegrees = -45;
    QColor color = QColor(0x1F, 0x29, 0x37);
    data::WatermarkTextAlignment alignment = data::WatermarkTextAlignment::center;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool rasterizePages = false;
    int rasterDpi = 300;
};

// The picture-changing part of the settings a stamp run or a preview stamps with.
StampImageStyle stampImageStyleOf(const StampSettings& settings);

// Pixels per point of the stamp bitmap: 3 (216 per inch), or the raster resolution when pages are
// rasterised at more than that.
double stampPixelScale(const StampImageStyle& style);

// The cache key of a stamp image: every value that changes the picture, joined with "|".
QString stampImageKey(const QString& text, const StampImageStyle& style, const QString& primaryFontHash,
                      const QString& fallbackFontHash);

// The shortest decimal text that reads back as the same number, integral values with ".0".
QString shortestRealText(double value);

} // namespace dorvalink::engine

#pragma once

#include "common/json.h"
#include "data/watermark_anchor.h"
#include "data/watermark_text_alignment.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace dorvalink::data {

// The display name that stands for the system default font.
inline constexpr char16_t kSystemDefaultFontFamily[] = u"시스템 기본 글꼴";

// The twenty settings that decide how a watermark is stamped and how the output PDF is written. A plain
// value: copies are independent, and a changed recipe is a new record. The output open password is
// deliberately not part of it.
struct WatermarkSettings {
    QString fontFamily;
    std::optional<QString> fontPath; // none for the system default font
    double fontSize = 0;             // points, 10..100
    double opacity = 0;              // 0.05..0.9
    double rotationDegrees = 0;      // -180..180
    int colorRgb = 0;                // 0xRRGGBB
    WatermarkAnchor anchor = WatermarkAnchor::center;
    WatermarkTextAlignment textAlignment = WatermarkTextAlignment::center;
    double offsetX = 0; // points, -200..200
    double offsetY = 0; // points, -200..200
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool rasterizePages = false;
    int rasterDpi = 300; // 150 or 300
    bool protectPdf = false;
    bool allowPrinting = false;
    bool allowCopying = false;
    bool allowEditing = false;
    bool requireOpenPassword = false;
};

// Settings an import applies when it replaces the workspace and the backup carries no last-used settings.
const WatermarkSettings& defaultWatermarkSettings();

bool watermarkSettingsEquals(const WatermarkSettings& a, const WatermarkSettings& b);
inline bool operator==(const WatermarkSettings& a, const WatermarkSettings& b) { return watermarkSettingsEquals(a, b); }
std::size_t watermarkSettingsHash(const WatermarkSettings& settings);
inline std::size_t qHash(const WatermarkSettings& settings, std::size_t seed = 0)
{
    return watermarkSettingsHash(settings) ^ seed;
}

WatermarkSettings copyWatermarkSettings(const WatermarkSettings& settings);
WatermarkSettings copySettingsWithFont(const WatermarkSettings& settings, const QString& fontFamily,
                                       const std::optional<QString>& fontPath);

// Keys in field order; "fontPath" only when a path is set.
Json watermarkSettingsToJson(const WatermarkSettings& settings);
// Raises FormatError with the user message of the first failing check, or TypeError.
WatermarkSettings watermarkSettingsFromJson(const Json& json);

} // namespace dorvalink::data

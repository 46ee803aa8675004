#pragma once

#include "common/json.h"
#include "data/watermark_settings.h"

#include <QString>

#include <optional>

namespace dorvalink::data {

// A recipe: named, saved watermark settings.
struct WatermarkPreset {
    QString id;   // non-empty after trimming
    QString name; // non-empty after trimming, unique among the recipes ignoring case
    WatermarkSettings settings;

    friend bool operator==(const WatermarkPreset&, const WatermarkPreset&) = default;
};

WatermarkPreset copyWatermarkPreset(const WatermarkPreset& preset, const std::optional<QString>& name = std::nullopt,
                                    const std::optional<WatermarkSettings>& settings = std::nullopt);

Json watermarkPresetToJson(const WatermarkPreset& preset);
// Id and name are stored trimmed; the settings' own errors pass through unchanged.
WatermarkPreset watermarkPresetFromJson(const Json& json);

} // namespace dorvalink::data

#pragma once

#include "common/json.h"
#include "data/watermark_preset.h"
#include "data/watermark_settings.h"

#include <QList>

#include <optional>

namespace dorvalink::data {

// The stored recipes: the ordered recipe list and the settings of the last export that saved a PDF.
struct SavedPresets {
    std::optional<WatermarkSettings> lastUsed;
    QList<WatermarkPreset> presets; // ids unique, names unique ignoring case

    friend bool operator==(const SavedPresets&, const SavedPresets&) = default;
};

// {"version": 1, "lastUsed" only when set, "presets": [...]}
Json savedPresetsToJson(const SavedPresets& saved);
SavedPresets savedPresetsFromJson(const Json& json);

} // namespace dorvalink::data

/*
 * Copies recipes and converts them to and from JSON, leaving the settings part to the watermark
 * settings functions. Reading checks the recipe's own fields before it decodes the settings.
 */
#include "data/watermark_preset.h"

#include "common/errors.h"
#include "common/text.h"
#include "data/json_fields.h"

namespace dorvalink::data {

// An argument left out keeps the preset's own value, and the id carries over in every case, so the
// result still stands for the same recipe.
WatermarkPreset copyWatermarkPreset(const WatermarkPreset& preset, const std::optional<QString>& name,
                                    const std::optional<WatermarkSettings>& settings)
{
    return WatermarkPreset{preset.id, name.value_or(preset.name), settings.value_or(preset.settings)};
}

Json watermarkPresetToJson(const WatermarkPreset& preset)
{
    Json json = Json::object();
    json["id"] = jsonString(preset.id);
    json["name"] = jsonString(preset.name);
    json["settings"] = watermarkSettingsToJson(preset.settings);
    return json;
}

WatermarkPreset watermarkPresetFromJson(const Json& json)
{
    requireObject(json, "Recipe");
    // Trimming comes before the emptiness test, so a name of only spaces is refused just like a
    // missing one.
    const QString id = trimText(optionalText(json, "id").value_or(QString()));
    const QString name = trimText(optionalText(json, "name").value_or(QString()));
    if (id.isEmpty() || name.isEmpty())
        throw FormatError(QStringLiteral("프리셋 ID 또는 이름이 없습니다."));
    const Json* settings = jsonMember(json, "settings");
    if (settings == nullptr || !settings->is_object())
        throw TypeError(QStringLiteral("\"settings\" must be an object"));
    return WatermarkPreset{id, name, watermarkSettingsFromJson(*settings)};
}

} // namespace dorvalink::data

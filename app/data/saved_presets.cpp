/*
 * Converts the recipe collection to and from its versioned JSON form. Reading checks the version
 * before anything else in the object, then the recipes and their uniqueness, then the optional
 * last-used settings; any failure throws, so a partly read collection is never returned.
 */
#include "data/saved_presets.h"

#include "common/errors.h"
#include "data/json_fields.h"

#include <QSet>

namespace dorvalink::data {

namespace {

bool isVersionOne(const Json* version)
{
    if (version == nullptr)
        return false;
    const std::optional<double> value = jsonNumber(*version);
    // The comparison is numeric, so 1 and 1.0 both pass, while the text "1" or a missing version
    // does not.
    return value && *value == 1;
}

bool hasDuplicates(const QList<WatermarkPreset>& presets)
{
    QSet<QString> ids;
    QSet<QString> names;
    for (const WatermarkPreset& preset : presets) {
        // Names are compared without regard to case: "Draft" and "draft" count as duplicates even
        // when their ids differ.
        const QString foldedName = preset.name.toLower();
        if (ids.contains(preset.id) || names.contains(foldedName))
            return true;
        ids.insert(preset.id);
        names.insert(foldedName);
    }
    return false;
}

} // namespace

Json savedPresetsToJson(const SavedPresets& saved)
{
    Json presets = Json::array();
    for (const WatermarkPreset& preset : saved.presets)
        presets.push_back(watermarkPresetToJson(preset));

    Json json = Json::object();
    json["version"] = 1;
    // The key is left out when there are no last-used settings, which the reader takes the same
    // way as null.
    if (saved.lastUsed)
        json["lastUsed"] = watermarkSettingsToJson(*saved.lastUsed);
    json["presets"] = std::move(presets);
    return json;
}

SavedPresets savedPresetsFromJson(const Json& json)
{
    requireObject(json, "Recipe collection");
    if (!isVersionOne(jsonMember(json, "version")))
        throw FormatError(QStringLiteral("지원하지 않는 프리셋 저장 버전입니다."));
    const Json* list = jsonMember(json, "presets");
    if (list == nullptr || !list->is_array())
        throw FormatError(QStringLiteral("프리셋 목록이 없습니다."));

    SavedPresets saved;
    for (const Json& element : *list)
        saved.presets.append(watermarkPresetFromJson(element));
    if (hasDuplicates(saved.presets))
        throw FormatError(QStringLiteral("중복된 프리셋이 있습니다."));

    const Json* lastUsed = jsonMember(json, "lastUsed");
    if (!isAbsentOrNull(lastUsed)) {
        if (!lastUsed->is_object())
            throw TypeError(QStringLiteral("\"lastUsed\" must be an object"));
        saved.lastUsed = watermarkSettingsFromJson(*lastUsed);
    }
    return saved;
}

} // namespace dorvalink::data

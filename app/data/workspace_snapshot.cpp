/*
 * Turns the live workspace into one JSON text with the passwords carried beside it, and turns such
 * a text back into records. An undo or redo decodes a snapshot first and then builds from the
 * result the bundle to be stored. Snapshots are compared by this text and the passwords, so any
 * change to what is written here also changes what counts as a different state.
 */
#include "data/workspace_snapshot.h"

#include "common/json.h"
#include "data/contact_library_json.h"
#include "data/json_fields.h"

namespace dorvalink::data {

namespace {

Json textList(const QStringList& texts)
{
    Json list = Json::array();
    for (const QString& text : texts)
        list.push_back(jsonString(text));
    return list;
}

} // namespace

WorkspaceSnapshot makeWorkspaceSnapshot(const WorkspaceSnapshotSource& source)
{
    Json presets = Json::array();
    for (const WatermarkPreset& preset : source.presets)
        presets.push_back(watermarkPresetToJson(preset));
    Json json = Json::object();
    json["pdfs"] = textList(source.sourcePdfPaths);
    json["book"] = contactLibraryToJson(source.library);
    json["task"] = textList(source.taskContactIds);
    json["settings"] = watermarkSettingsToJson(source.settings);
    json["presets"] = std::move(presets);
    // Without an active recipe the member is still written, as null.
    json["active"] = source.activeRecipeId ? jsonString(*source.activeRecipeId) : Json();
    return WorkspaceSnapshot{dumpJson(json), source.sourcePdfPasswords, source.openPasswordText};
}

DecodedWorkspaceSnapshot decodeWorkspaceSnapshot(const WorkspaceSnapshot& snapshot)
{
    const Json json = parseJson(snapshot.json);
    requireObject(json, "workspace snapshot");
    // Filled locally and returned only at the end, so text that fails halfway leaves the caller no
    // partial workspace. Passwords are not decoded; they have to be taken from the snapshot
    // itself.
    DecodedWorkspaceSnapshot decoded;
    decoded.sourcePdfPaths = requireTextList(json, "pdfs");
    // A missing member is passed on as null, so it meets the same check as one of the wrong type.
    decoded.library = contactLibraryFromJson(requireObject(json.value("book", Json()), "book"));
    decoded.taskContactIds = requireTextList(json, "task");
    decoded.settings = watermarkSettingsFromJson(requireObject(json.value("settings", Json()), "settings"));
    for (const Json& preset : requireArray(json, "presets"))
        decoded.presets.append(watermarkPresetFromJson(requireObject(preset, "preset")));
    decoded.activeRecipeId = optionalText(json, "active");
    return decoded;
}

WorkspaceBundle historyStepBundle(const DecodedWorkspaceSnapshot& decoded,
                                  const std::optional<WatermarkSettings>& lastUsedSettings)
{
    // PDF paths, current settings and the active recipe id are left out, so the caller can get
    // them only from `decoded`.
    return WorkspaceBundle{WorkspaceBackupKind::full, decoded.library, decoded.presets, decoded.taskContactIds,
                           lastUsedSettings};
}

} // namespace dorvalink::data

/*
 * Writes the workspace values held in the preferences to a new JSON file. Each known key found in
 * the store is converted to its JSON type, a free file name is chosen, and the finished object is
 * written in one go.
 */
#include "data/stored_workspace_copy.h"

#include "common/json.h"
#include "data/workspace_preference_keys.h"
#include "platform/atomic_file_replace.h"

#include <QDir>
#include <QFileInfo>

namespace dorvalink::data {

namespace {

Json storedValueJson(const platform::PreferenceValue& value)
{
    // The variant holds text, a flag or a 64-bit number. With the first two ruled out, std::get
    // can only meet the number.
    if (const QString* text = std::get_if<QString>(&value))
        return jsonString(*text);
    if (const bool* flag = std::get_if<bool>(&value))
        return Json(*flag);
    return Json(std::get<qint64>(value));
}

QString unusedPath(const QDir& folder, const QString& stamp)
{
    const QString base = QStringLiteral("workspace-unread-") + stamp;
    QString path = folder.filePath(base + QStringLiteral(".json"));
    // If "workspace-unread-S.json" and "workspace-unread-S-2.json" both exist, the loop stops at
    // "-3".
    for (int number = 2; QFileInfo::exists(path); ++number)
        path = folder.filePath(base + QStringLiteral("-%1.json").arg(number));
    return path;
}

} // namespace

QString keepStoredWorkspaceCopy(const platform::PreferencesStore& store, const QString& folder, const QString& stamp)
{
    Json values = Json::object();
    for (const QLatin1String key : kWorkspacePreferenceKeys) {
        // A key the store lacks is left out, not written as null.
        if (const std::optional<platform::PreferenceValue> value = store.value(key))
            values[std::string(key.data(), std::size_t(key.size()))] = storedValueJson(*value);
    }
    const QString path = unusedPath(QDir(folder), stamp);
    // Written through a private sibling, so the copy is owner-only and whole.
    platform::replaceFileAtomically(path, dumpJsonUtf8(values));
    return path;
}

} // namespace dorvalink::data

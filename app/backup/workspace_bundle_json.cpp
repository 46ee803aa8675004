/*
 * Turns a workspace bundle into its JSON form and back. Writing sorts contacts and groups by id,
 * so the order they are held in leaves no trace in the output, while presets keep theirs. Reading
 * finds the three required lists first, then reads contacts, groups and presets, and builds the
 * library from the results. The JSON holds no field for the bundle's kind, so the reader has to be
 * told it. Font paths are dropped in both directions.
 */
#include "backup/workspace_bundle_json.h"

#include "backup/backup_reading.h"
#include "backup/workspace_bundles.h"
#include "common/errors.h"
#include "data/json_fields.h"

#include <QSet>

#include <algorithm>

namespace dorvalink::backup {

using data::ContactGroup;
using data::WatermarkContact;
using data::WatermarkPreset;
using data::WorkspaceBackupKind;
using data::WorkspaceBundle;

namespace {

// Ids compare by UTF-16 code units, which is QString's own order.
QStringList sortedIds(const QStringList& ids)
{
    QStringList sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// The result points into `items`, which must outlive it and stay unmodified meanwhile. The stable
// sort leaves items with equal ids in their original order, so the output does not vary for them.
template <typename Item, typename IdOf>
QList<const Item*> sortedById(const QList<Item>& items, IdOf idOf)
{
    QList<const Item*> sorted;
    sorted.reserve(items.size());
    for (const Item& item : items)
        sorted.append(&item);
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Item* a, const Item* b) { return idOf(*a) < idOf(*b); });
    return sorted;
}

// Starting from Json::array() makes an empty list come out as [] and not as null.
Json textList(const QStringList& texts)
{
    Json list = Json::array();
    for (const QString& text : texts)
        list.push_back(jsonString(text));
    return list;
}

// The type check precedes the field access, so a non-object element is reported as such. The
// duplicate check and readGroup() share this step.
QString readGroupId(const Json& element)
{
    data::requireObject(element, "Contact group");
    return readRequiredText(element, "id");
}

// Each field is read in its own statement because C++ leaves the evaluation order of constructor
// arguments open; this way the first bad field in this order is the one reported. A missing
// topLevel counts as false.
ContactGroup readGroup(const Json& element)
{
    const QString id = readGroupId(element);
    const QString name = readRequiredText(element, "name");
    const bool topLevel = data::optionalBool(element, "topLevel", false);
    const QStringList members = readTextList(element, "contacts");
    const QStringList children = readTextList(element, "children");
    return ContactGroup(id, name, topLevel, members, children);
}

} // namespace

Json workspaceBundleToJson(const WorkspaceBundle& bundle)
{
    Json contacts = Json::array();
    for (const WatermarkContact* contact :
         sortedById(bundle.library.contacts, [](const WatermarkContact& c) -> const QString& { return c.id; }))
        contacts.push_back(data::watermarkContactToJson(*contact));

    // sortedById() returns pointers into this list, so it is held in a local that lives through
    // the loop.
    const QList<ContactGroup> groupList = bundle.library.groups.values();
    Json groups = Json::array();
    for (const ContactGroup* group : sortedById(groupList, [](const ContactGroup& g) -> const QString& { return g.id; })) {
        // The group is rebuilt with sorted ids and the bundle's own stays as it is: members b, a
        // are written as a, b.
        const ContactGroup sortedGroup(group->id, group->name, group->topLevel, sortedIds(group->contacts.values()),
                                       sortedIds(group->children.values()));
        groups.push_back(data::contactGroupToJson(sortedGroup));
    }

    Json presets = Json::array();
    for (const WatermarkPreset& preset : bundle.presets)
        presets.push_back(data::watermarkPresetToJson(presetWithoutFontPath(preset)));

    Json json = Json::object();
    json["contacts"] = std::move(contacts);
    json["groups"] = std::move(groups);
    json["presets"] = std::move(presets);
    // A share bundle gets neither key. In a full one lastSettings is left out when there are none,
    // which the reader takes as no settings.
    if (bundle.kind == WorkspaceBackupKind::full) {
        json["taskRecipientIds"] = textList(bundle.taskRecipientIds);
        if (bundle.lastSettings)
            json["lastSettings"] = data::watermarkSettingsToJson(settingsWithoutFontPath(*bundle.lastSettings));
    }
    return json;
}

WorkspaceBundle workspaceBundleFromJson(const Json& json, WorkspaceBackupKind kind)
{
    // All three lists are looked up before any element is read, so a missing list is reported
    // ahead of a bad element. The references point into `json`.
    const Json& contactList = readRequiredList(json, "contacts");
    const Json& groupList = readRequiredList(json, "groups");
    const Json& presetList = readRequiredList(json, "presets");

    QList<WatermarkContact> contacts;
    contacts.reserve(qsizetype(contactList.size()));
    for (const Json& element : contactList) {
        data::requireObject(element, "Contact");
        contacts.append(data::watermarkContactFromJson(element));
    }

    // A first pass over the ids alone finds duplicates before any group is read in full. With two
    // groups g1, the first lacking a name, the error is the duplicate id and not the missing name.
    QSet<QString> groupIds;
    for (const Json& element : groupList) {
        const QString id = readGroupId(element);
        if (groupIds.contains(id))
            throw FormatError(QStringLiteral("중복된 그룹 ID가 있습니다."));
        groupIds.insert(id);
    }
    QList<ContactGroup> groups;
    groups.reserve(qsizetype(groupList.size()));
    for (const Json& element : groupList)
        groups.append(readGroup(element));

    WorkspaceBundle bundle;
    bundle.kind = kind;
    for (const Json& element : presetList)
        bundle.presets.append(presetWithoutFontPath(data::watermarkPresetFromJson(element)));
    bundle.library = data::ContactLibrary(std::move(contacts), groups);

    if (kind == WorkspaceBackupKind::full) {
        bundle.taskRecipientIds = readTextList(json, "taskRecipientIds");
        const Json* lastSettings = jsonMember(json, "lastSettings");
        // An absent key and an explicit null both leave the settings empty; any other value has to
        // be an object.
        if (!isAbsentOrNull(lastSettings)) {
            data::requireObject(*lastSettings, "lastSettings");
            bundle.lastSettings = settingsWithoutFontPath(data::watermarkSettingsFromJson(*lastSettings));
        }
    }
    return bundle;
}

} // namespace dorvalink::backup

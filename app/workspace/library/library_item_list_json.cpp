/*
 * Converts library references to and from a JSON array, keeping their order and any duplicates.
 */
#include "workspace/library/library_item_list_json.h"

namespace dorvalink::workspace {

Json libraryItemsToJson(const QList<data::LibraryItemRef>& items)
{
    Json array = Json::array();
    for (const data::LibraryItemRef& item : items) {
        Json entry = Json::object();
        entry["id"] = jsonString(item.id);
        entry["group"] = item.isGroup;
        array.push_back(std::move(entry));
    }
    return array;
}

std::optional<QList<data::LibraryItemRef>> libraryItemsFromJson(const Json& json)
{
    if (!json.is_array())
        return std::nullopt;
    QList<data::LibraryItemRef> items;
    items.reserve(qsizetype(json.size()));
    for (const Json& entry : json) {
        const Json* id = jsonMember(entry, "id");
        // One bad element rejects the whole list, so a caller never gets a shortened one; an empty
        // array is valid here.
        if (id == nullptr || !id->is_string())
            return std::nullopt;
        const Json* group = jsonMember(entry, "group");
        // The type is tested before the value is read, so "group": 1 gives a contact reference.
        const bool isGroup = group != nullptr && group->is_boolean() && group->get<bool>();
        items.append({jsonToQString(*id), isGroup});
    }
    return items;
}

} // namespace dorvalink::workspace

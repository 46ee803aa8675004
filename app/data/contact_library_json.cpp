/*
 * Writes the library as one JSON object and rebuilds it in stages: entries, then groups without
 * members, then memberships. The stages must keep this order, because a membership is kept only
 * when its target is already in the library.
 */
#include "data/contact_library_json.h"

#include "data/json_fields.h"
#include "data/library_operations.h"

#include <QSet>

namespace dorvalink::data {

Json contactLibraryToJson(const ContactLibrary& library)
{
    Json contacts = Json::array();
    for (const WatermarkContact& contact : library.contacts)
        contacts.push_back(watermarkContactToJson(contact));
    Json groups = Json::array();
    // The map's ids and groups stay in step, so the lookup cannot give nullptr here.
    for (const QString& id : library.groups.ids())
        groups.push_back(contactGroupToJson(*library.groups.find(id)));

    Json json = Json::object();
    json["version"] = 1;
    json["contacts"] = std::move(contacts);
    json["groups"] = std::move(groups);
    return json;
}

namespace {

// Adds one child group when that keeps the graph free of cycles, judged against the graph built so far.
void placeChildIfPossible(ContactLibrary& library, const QString& childId, const QString& groupId)
{
    const QList<LibraryItemRef> single{LibraryItemRef::group(childId)};
    // The check comes first so that a refused child is skipped and the rest of the library still
    // loads.
    if (canPlaceInGroup(library, single, groupId))
        addItemsToGroup(library, single, groupId);
}

} // namespace

ContactLibrary contactLibraryFromJson(const Json& json)
{
    requireObject(json, "Contact library");
    ContactLibrary library;
    for (const Json& element : requireArray(json, "contacts"))
        library.contacts.append(watermarkContactFromJson(element));

    // Entry ids are looked up in a set so that a large stored library reads in linear time.
    QSet<QString> contactIds;
    for (const WatermarkContact& contact : library.contacts)
        contactIds.insert(contact.id);

    const Json& groupList = requireArray(json, "groups");
    for (const Json& element : groupList) {
        requireObject(element, "Contact group");
        // Members stay empty in this pass, since a group may name a child that comes later in the
        // list. A repeated id replaces the earlier group.
        library.groups.insert(ContactGroup(requireText(element, "id"), requireText(element, "name"),
                                           optionalBool(element, "topLevel", false)));
    }
    for (const Json& element : groupList) {
        const QString groupId = requireText(element, "id");
        // The first pass inserted every id in this list, so find succeeds. The reference is last
        // used before children are placed, which changes the library.
        OrderedIdSet& members = library.groups.find(groupId)->contacts;
        for (const QString& contactId : requireTextList(element, "contacts")) {
            if (contactIds.contains(contactId))
                members.insert(contactId);
        }
        // List order decides which link of a cycle survives: if A lists B and B lists A, A is read
        // first and gets B, then A is refused as a child of B.
        for (const QString& childId : requireTextList(element, "children"))
            placeChildIfPossible(library, childId, groupId);
    }
    return library;
}

} // namespace dorvalink::data

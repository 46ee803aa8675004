/*
 * Builds a group from plain id lists and writes it as a JSON object, with ids in the order their
 * sets give them.
 */
#include "data/contact_group.h"

namespace dorvalink::data {

ContactGroup::ContactGroup(QString id, QString name, bool topLevel, const QStringList& contacts,
                           const QStringList& children)
    : id(std::move(id))
    , name(std::move(name))
    , topLevel(topLevel)
    , contacts(contacts)
    , children(children)
{
}

namespace {

Json idList(const OrderedIdSet& ids)
{
    // Starting from an explicit array makes an empty set write as [] and not as null.
    Json list = Json::array();
    for (const QString& id : ids.values())
        list.push_back(jsonString(id));
    return list;
}

} // namespace

Json contactGroupToJson(const ContactGroup& group)
{
    Json json = Json::object();
    json["id"] = jsonString(group.id);
    json["name"] = jsonString(group.name);
    // The library reader takes a missing "topLevel" as false, so leaving it out loses nothing.
    if (group.topLevel)
        json["topLevel"] = true;
    json["contacts"] = idList(group.contacts);
    json["children"] = idList(group.children);
    return json;
}

} // namespace dorvalink::data

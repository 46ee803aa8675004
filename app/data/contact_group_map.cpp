/*
 * Keeps groups in a hash for lookup and their ids in a list for order. Each change updates both,
 * so an id is in the list exactly once if it is in the hash.
 */
#include "data/contact_group_map.h"

namespace dorvalink::data {

void ContactGroupMap::insert(const ContactGroup& group)
{
    // Must be tested before the hash insert, which would make every id look present.
    if (!m_groups.contains(group.id))
        m_order.append(group.id);
    m_groups.insert(group.id, group);
}

bool ContactGroupMap::remove(const QString& id)
{
    if (!m_groups.remove(id))
        return false;
    m_order.removeOne(id);
    return true;
}

const ContactGroup* ContactGroupMap::find(const QString& id) const
{
    const auto found = m_groups.constFind(id);
    return found == m_groups.cend() ? nullptr : &*found;
}

// The caller may edit the group but not its id, which is also the key here.
ContactGroup* ContactGroupMap::find(const QString& id)
{
    const auto found = m_groups.find(id);
    return found == m_groups.end() ? nullptr : &*found;
}

QList<ContactGroup> ContactGroupMap::values() const
{
    QList<ContactGroup> groups;
    groups.reserve(m_order.size());
    for (const QString& id : m_order)
        groups.append(m_groups.value(id));
    return groups;
}

} // namespace dorvalink::data

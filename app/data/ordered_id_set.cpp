/*
 * Pairs a list, which holds the order, with a hash set for quick membership tests; each change
 * must update both.
 */
#include "data/ordered_id_set.h"

namespace dorvalink::data {

OrderedIdSet::OrderedIdSet(const QStringList& ids)
{
    for (const QString& id : ids)
        insert(id);
}

void OrderedIdSet::insert(const QString& id)
{
    if (m_index.contains(id))
        return;
    m_index.insert(id);
    m_order.append(id);
}

void OrderedIdSet::remove(const QString& id)
{
    // The hash set tells whether the id was present, so the list is searched only when there is
    // something to remove.
    if (m_index.remove(id))
        m_order.removeOne(id);
}

void OrderedIdSet::removeAll(const QSet<QString>& ids)
{
    if (ids.isEmpty())
        return;
    m_order.removeIf([&](const QString& id) {
        if (!ids.contains(id))
            return false;
        m_index.remove(id);
        return true;
    });
}

} // namespace dorvalink::data

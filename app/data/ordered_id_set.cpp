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
    if (m_index.remove(id))
        m_order.removeOne(id);
}

} // namespace dorvalink::data

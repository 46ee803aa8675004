#pragma once

#include "data/contact_group.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace dorvalink::data {

// Groups by id in insertion order. Inserting an id that is already present replaces the group but keeps
// the earlier position.
class ContactGroupMap {
public:
    void insert(const ContactGroup& group);
    bool remove(const QString& id);

    bool contains(const QString& id) const { return m_groups.contains(id); }
    const ContactGroup* find(const QString& id) const;
    ContactGroup* find(const QString& id);
    qsizetype size() const { return m_order.size(); }
    const QStringList& ids() const { return m_order; }
    QList<ContactGroup> values() const;

    friend bool operator==(const ContactGroupMap& a, const ContactGroupMap& b)
    {
        return a.m_order == b.m_order && a.m_groups == b.m_groups;
    }

private:
    QStringList m_order;
    QHash<QString, ContactGroup> m_groups;
};

} // namespace dorvalink::data

#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace dorvalink::data {

// A set of ids that remembers the order in which they were first inserted.
class OrderedIdSet {
public:
    OrderedIdSet() = default;
    explicit OrderedIdSet(const QStringList& ids);

    // Adds `id` at the end unless it is already present, where it keeps its place.
    void insert(const QString& id);
    void remove(const QString& id);
    // Removes every id of `ids` in one pass over the set.
    void removeAll(const QSet<QString>& ids);
    bool contains(const QString& id) const { return m_index.contains(id); }
    qsizetype size() const { return m_order.size(); }
    bool isEmpty() const { return m_order.isEmpty(); }
    const QStringList& values() const { return m_order; }

    // Order matters: the stored form writes the ids in this order.
    friend bool operator==(const OrderedIdSet& a, const OrderedIdSet& b) { return a.m_order == b.m_order; }

private:
    QStringList m_order;
    QSet<QString> m_index;
};

} // namespace dorvalink::data

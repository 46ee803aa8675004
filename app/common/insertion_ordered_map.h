#pragma once

// A small map that remembers the order its keys were first inserted in: the oldest entry is the first.
// Meant for caches of a few dozen entries that drop their oldest entry first.

#include <QHash>
#include <QList>

#include <functional>
#include <optional>
#include <utility>

namespace dorvalink {

template <typename Key, typename Value>
class InsertionOrderedMap {
public:
    int size() const { return int(m_order.size()); }
    bool isEmpty() const { return m_order.isEmpty(); }
    bool contains(const Key& key) const { return m_values.contains(key); }

    const Value* find(const Key& key) const
    {
        const auto found = m_values.constFind(key);
        return found == m_values.constEnd() ? nullptr : &found.value();
    }

    // A new key goes last; an existing key keeps its place and takes the new value.
    void insert(const Key& key, Value value)
    {
        if (!m_values.contains(key))
            m_order.append(key);
        m_values.insert(key, std::move(value));
    }

    void remove(const Key& key)
    {
        if (m_values.remove(key) > 0)
            m_order.removeOne(key);
    }

    void removeOldest()
    {
        if (!m_order.isEmpty())
            m_values.remove(m_order.takeFirst());
    }

    // Drops every entry whose key `drop` accepts.
    void removeIf(const std::function<bool(const Key&)>& drop)
    {
        QList<Key> kept;
        for (const Key& key : std::as_const(m_order)) {
            if (drop(key))
                m_values.remove(key);
            else
                kept.append(key);
        }
        m_order = std::move(kept);
    }

    void clear()
    {
        m_order.clear();
        m_values.clear();
    }

    // Keys, oldest first.
    const QList<Key>& keys() const { return m_order; }

private:
    QList<Key> m_order;
    QHash<Key, Value> m_values;
};

} // namespace dorvalink

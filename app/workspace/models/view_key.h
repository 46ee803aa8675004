#pragma once

// An identity for a view the state refers to (a task row to scroll into view, the library panel that
// starts afresh after an undo). Every new key differs from every earlier one.

#include <QHashFunctions>
#include <QtGlobal>

namespace dorvalink::workspace {

class ViewKey {
public:
    ViewKey();

    quint64 value() const { return m_value; }
    bool operator==(const ViewKey&) const = default;

private:
    quint64 m_value;
};

inline size_t qHash(const ViewKey& key, size_t seed = 0)
{
    return ::qHash(key.value(), seed);
}

} // namespace dorvalink::workspace

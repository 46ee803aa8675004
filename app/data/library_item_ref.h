#pragma once

#include <QHashFunctions>
#include <QString>

namespace dorvalink::data {

// A reference to a library entry or a group: the unit of selection, drag and drop and clipboard.
struct LibraryItemRef {
    QString id;
    bool isGroup = false;

    static LibraryItemRef contact(const QString& id) { return {id, false}; }
    static LibraryItemRef group(const QString& id) { return {id, true}; }
};

// "c:" + id for an entry, "g:" + id for a group.
QString libraryItemKey(const LibraryItemRef& item);

inline bool operator==(const LibraryItemRef& a, const LibraryItemRef& b)
{
    return libraryItemKey(a) == libraryItemKey(b);
}
inline size_t qHash(const LibraryItemRef& item, size_t seed = 0) { return qHash(libraryItemKey(item), seed); }

} // namespace dorvalink::data

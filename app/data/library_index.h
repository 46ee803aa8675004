#pragma once

#include "data/contact_library.h"

#include <QHash>
#include <QString>

#include <optional>

namespace dorvalink::data {

// Id lookups over one state of a library, built in one pass. Views that look up every row build one per
// change of the library instead of searching the lists for each row. It answers for the library as it was
// when it was built: whoever changes the library builds a new one.
class LibraryIndex {
public:
    explicit LibraryIndex(const ContactLibrary& library);

    // The first entry in library order with that id (findContactById).
    const WatermarkContact* contact(const QString& id) const;
    // The first group, in map order, that lists the group among its children; none without a parent.
    std::optional<QString> firstParent(const QString& groupId) const;

private:
    const ContactLibrary& m_library;
    QHash<QString, qsizetype> m_contactPositions;
    QHash<QString, QString> m_firstParents;
};

} // namespace dorvalink::data

/*
 * Builds hash lookups from contact id to list position and from child group to its first parent,
 * so repeated queries need no search. It refers to the library without copying it, so the library
 * must outlive the index.
 */
#include "data/library_index.h"

#include "data/library_operations.h"

namespace dorvalink::data {

LibraryIndex::LibraryIndex(const ContactLibrary& library) : m_library(library)
{
    m_contactPositions.reserve(library.contacts.size());
    // Inserting into a QHash replaces an existing value, so the check is what lets the first of
    // several equal ids win.
    for (qsizetype i = 0; i < library.contacts.size(); ++i)
        if (!m_contactPositions.contains(library.contacts.at(i).id))
            m_contactPositions.insert(library.contacts.at(i).id, i);
    for (const QString& id : library.groups.ids()) {
        for (const QString& child : library.groups.find(id)->children.values())
            if (!m_firstParents.contains(child))
                m_firstParents.insert(child, id);
    }
}

const WatermarkContact* LibraryIndex::contact(const QString& id) const
{
    const auto found = m_contactPositions.constFind(id);
    if (found == m_contactPositions.cend())
        return nullptr;
    const qsizetype position = *found;
    // The bounds test must come first, because the list may have become shorter than the stored
    // position.
    if (position >= m_library.contacts.size() || m_library.contacts.at(position).id != id)
        return findContactById(m_library, id); // the library changed since: never hand out a wrong entry
    return &m_library.contacts.at(position);
}

std::optional<QString> LibraryIndex::firstParent(const QString& groupId) const
{
    const auto found = m_firstParents.constFind(groupId);
    if (found == m_firstParents.cend())
        return std::nullopt;
    return *found;
}

} // namespace dorvalink::data

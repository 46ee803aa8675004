/*
 * Edits a library in place, where membership is kept as ids inside each group's contacts and
 * children. A move is checked before anything changes, then goes either to the root, by setting
 * the top-level flag, or into a group, by adding the ids and taking them out of the source column.
 * The check against cycles walks from the target up through its parents, using a reverse map built
 * from the children lists. Deletions also strip the deleted ids from the groups, so no group keeps
 * a link to something that has gone.
 */
#include "data/library_operations.h"

#include "common/errors.h"

#include <algorithm>

namespace dorvalink::data {

namespace {

QSet<QString> groupIdsOf(const QList<LibraryItemRef>& items)
{
    QSet<QString> ids;
    for (const LibraryItemRef& item : items) {
        if (item.isGroup)
            ids.insert(item.id);
    }
    return ids;
}

QSet<QString> contactIdsOf(const QList<LibraryItemRef>& items)
{
    QSet<QString> ids;
    for (const LibraryItemRef& item : items) {
        if (!item.isGroup)
            ids.insert(item.id);
    }
    return ids;
}

void unlinkFromEveryParent(ContactLibrary& library, const QSet<QString>& groupIds)
{
    if (groupIds.isEmpty())
        return;
    for (const QString& id : library.groups.ids())
        library.groups.find(id)->children.removeAll(groupIds);
}

void moveToRoot(ContactLibrary& library, const QList<LibraryItemRef>& items, bool copy)
{
    // Every item is verified before the first change, so a refused move leaves the library as it
    // was, and the lookups below cannot come back empty. An empty list passes and changes nothing.
    const bool allGroups = std::all_of(items.cbegin(), items.cend(), [&](const LibraryItemRef& item) {
        return item.isGroup && library.groups.contains(item.id);
    });
    if (!allGroups)
        throw ArgumentError(QStringLiteral("Only groups can be placed at the root."));
    // A move to the root drops the group from all its parents, not only from the column it was
    // dragged from.
    if (!copy)
        unlinkFromEveryParent(library, groupIdsOf(items));
    for (const LibraryItemRef& item : items)
        library.groups.find(item.id)->topLevel = true;
}

void moveIntoGroup(ContactLibrary& library, const QList<LibraryItemRef>& items,
                   const std::optional<QString>& sourceColumn, const QString& target, bool copy)
{
    if (!canPlaceInGroup(library, items, target))
        throw ArgumentError(QStringLiteral("Invalid group destination."));
    // Without this return a move within one column would add nothing new and then remove the items
    // from that same group. It follows the check, so an invalid target still throws.
    if (sourceColumn == target)
        return;
    if (!sourceColumn) {
        // From the root column a move leaves the group only under the target; a copy keeps it at the root.
        for (const LibraryItemRef& item : items) {
            if (item.isGroup)
                library.groups.find(item.id)->topLevel = copy;
        }
    }
    addItemsToGroup(library, items, target);
    // The source must be a real group here. Passing none to removeItemsFromGroup would delete the
    // dragged groups from the library, and a marker that names no group has no membership to take
    // away, so such a move only adds.
    if (!copy && sourceColumn && library.groups.contains(*sourceColumn))
        removeItemsFromGroup(library, items, sourceColumn);
}

} // namespace

const WatermarkContact* findContactById(const ContactLibrary& library, const QString& id)
{
    const auto found = std::find_if(library.contacts.cbegin(), library.contacts.cend(),
                                    [&](const WatermarkContact& contact) { return contact.id == id; });
    return found == library.contacts.cend() ? nullptr : &*found;
}

QList<ContactGroup> rootGroups(const ContactLibrary& library)
{
    // Child ids are collected in a pass of their own, since a parent may come later in map order
    // than its child.
    QSet<QString> childIds;
    for (const QString& id : library.groups.ids()) {
        for (const QString& child : library.groups.find(id)->children.values())
            childIds.insert(child);
    }
    QList<ContactGroup> roots;
    for (const QString& id : library.groups.ids()) {
        const ContactGroup& group = *library.groups.find(id);
        // A top-level group that is also a child of another group is listed here as well as under
        // its parent.
        if (group.topLevel || !childIds.contains(id))
            roots.append(group);
    }
    return roots;
}

QSet<QString> collectGroupSubtree(const ContactLibrary& library, const QString& groupId)
{
    QSet<QString> visited;
    QStringList stack{groupId};
    while (!stack.isEmpty()) {
        const QString id = stack.takeLast();
        // A group reachable through two parents is expanded once, and a loop in stored data cannot
        // keep the walk going.
        if (visited.contains(id))
            continue;
        visited.insert(id);
        if (const ContactGroup* group = library.groups.find(id))
            stack.append(group->children.values());
    }
    return visited;
}

GroupPlacementCheck::GroupPlacementCheck(const ContactLibrary& library, const QList<LibraryItemRef>& items)
    : m_library(library), m_groupItems(groupIdsOf(items))
{
    QSet<QString> contactIds;
    contactIds.reserve(library.contacts.size());
    for (const WatermarkContact& contact : library.contacts)
        contactIds.insert(contact.id);
    m_itemsExist = std::all_of(items.cbegin(), items.cend(), [&](const LibraryItemRef& item) {
        return item.isGroup ? library.groups.contains(item.id) : contactIds.contains(item.id);
    });
    // Contacts cannot form a cycle, so without group items the parent map stays empty and
    // allowsTarget looks at the target alone.
    if (m_groupItems.isEmpty())
        return;
    for (const QString& id : library.groups.ids()) {
        for (const QString& child : library.groups.find(id)->children.values())
            m_parents[child].append(id);
    }
}

bool GroupPlacementCheck::allowsTarget(const QString& targetGroupId) const
{
    if (!m_library.groups.contains(targetGroupId) || !m_itemsExist)
        return false;
    // A group item may not be the target or anything above it.
    QSet<QString> visited;
    // With A holding B and B holding C, placing A into C visits C, B and then A, which is refused.
    // Placing C into A visits only A and its parents, so it is allowed.
    QStringList pending{targetGroupId};
    while (!pending.isEmpty()) {
        const QString id = pending.takeLast();
        if (visited.contains(id))
            continue;
        visited.insert(id);
        if (m_groupItems.contains(id))
            return false;
        pending.append(m_parents.value(id));
    }
    return true;
}

bool canPlaceInGroup(const ContactLibrary& library, const QList<LibraryItemRef>& items,
                     const QString& targetGroupId)
{
    return GroupPlacementCheck(library, items).allowsTarget(targetGroupId);
}

void addItemsToGroup(ContactLibrary& library, const QList<LibraryItemRef>& items, const QString& targetGroupId)
{
    if (!canPlaceInGroup(library, items, targetGroupId))
        throw ArgumentError(QStringLiteral("그룹을 자기 자신이나 하위 그룹 안에 넣을 수 없습니다."));
    // The check above has confirmed that the target exists. Items already in the group keep their
    // place, because inserting a present id does nothing.
    ContactGroup& target = *library.groups.find(targetGroupId);
    for (const LibraryItemRef& item : items) {
        if (item.isGroup)
            target.children.insert(item.id);
        else
            target.contacts.insert(item.id);
    }
}

void moveLibraryItems(ContactLibrary& library, const QList<LibraryItemRef>& items,
                      const std::optional<QString>& sourceColumn, const std::optional<QString>& target, bool copy)
{
    if (target)
        moveIntoGroup(library, items, sourceColumn, *target, copy);
    else
        moveToRoot(library, items, copy);
}

void removeItemsFromGroup(ContactLibrary& library, const QList<LibraryItemRef>& items,
                          const std::optional<QString>& groupId)
{
    if (groupId) {
        ContactGroup* group = library.groups.find(*groupId);
        if (group == nullptr)
            return;
        group->contacts.removeAll(contactIdsOf(items));
        group->children.removeAll(groupIdsOf(items));
        return;
    }
    QSet<QString> removed;
    // Contact items are ignored in this branch. Subgroups of a deleted group are not deleted with
    // it: those that no other group lists turn up in rootGroups.
    for (const QString& id : groupIdsOf(items)) {
        if (library.groups.remove(id))
            removed.insert(id);
    }
    unlinkFromEveryParent(library, removed);
}

void deleteContactEverywhere(ContactLibrary& library, const QString& contactId)
{
    deleteContactsEverywhere(library, {contactId});
}

void deleteContactsEverywhere(ContactLibrary& library, const QSet<QString>& contactIds)
{
    if (contactIds.isEmpty())
        return;
    library.contacts.removeIf([&](const WatermarkContact& contact) { return contactIds.contains(contact.id); });
    for (const QString& id : library.groups.ids())
        library.groups.find(id)->contacts.removeAll(contactIds);
}

} // namespace dorvalink::data

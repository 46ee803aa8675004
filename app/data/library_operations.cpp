#include "data/library_operations.h"

#include "common/errors.h"

#include <algorithm>

namespace dorvalink::data {

namespace {

bool itemCanGoUnder(const ContactLibrary& library, const LibraryItemRef& item, const QString& targetGroupId)
{
    if (!item.isGroup)
        return findContactById(library, item.id) != nullptr;
    return library.groups.contains(item.id) && !collectGroupSubtree(library, item.id).contains(targetGroupId);
}

bool isPlaceableAtRoot(const ContactLibrary& library, const LibraryItemRef& item)
{
    return item.isGroup && library.groups.contains(item.id);
}

void unlinkFromEveryParent(ContactLibrary& library, const QString& groupId)
{
    for (const QString& id : library.groups.ids())
        library.groups.find(id)->children.remove(groupId);
}

void moveToRoot(ContactLibrary& library, const QList<LibraryItemRef>& items, bool copy)
{
    const bool allGroups = std::all_of(items.cbegin(), items.cend(),
                                       [&](const LibraryItemRef& item) { return isPlaceableAtRoot(library, item); });
    if (!allGroups)
        throw ArgumentError(QStringLiteral("Only groups can be placed at the root."));
    for (const LibraryItemRef& item : items) {
        if (!copy)
            unlinkFromEveryParent(library, item.id);
        library.groups.find(item.id)->topLevel = true;
    }
}

void moveIntoGroup(ContactLibrary& library, const QList<LibraryItemRef>& items,
                   const std::optional<QString>& sourceColumn, const QString& target, bool copy)
{
    if (!canPlaceInGroup(library, items, target))
        throw ArgumentError(QStringLiteral("Invalid group destination."));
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
    QSet<QString> childIds;
    for (const QString& id : library.groups.ids()) {
        for (const QString& child : library.groups.find(id)->children.values())
            childIds.insert(child);
    }
    QList<ContactGroup> roots;
    for (const QString& id : library.groups.ids()) {
        const ContactGroup& group = *library.groups.find(id);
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
        if (visited.contains(id))
            continue;
        visited.insert(id);
        if (const ContactGroup* group = library.groups.find(id))
            stack.append(group->children.values());
    }
    return visited;
}

bool canPlaceInGroup(const ContactLibrary& library, const QList<LibraryItemRef>& items,
                     const QString& targetGroupId)
{
    if (!library.groups.contains(targetGroupId))
        return false;
    return std::all_of(items.cbegin(), items.cend(),
                       [&](const LibraryItemRef& item) { return itemCanGoUnder(library, item, targetGroupId); });
}

void addItemsToGroup(ContactLibrary& library, const QList<LibraryItemRef>& items, const QString& targetGroupId)
{
    if (!canPlaceInGroup(library, items, targetGroupId))
        throw ArgumentError(QStringLiteral("그룹을 자기 자신이나 하위 그룹 안에 넣을 수 없습니다."));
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
    for (const LibraryItemRef& item : items) {
        if (groupId) {
            ContactGroup* group = library.groups.find(*groupId);
            if (group == nullptr)
                continue;
            if (item.isGroup)
                group->children.remove(item.id);
            else
                group->contacts.remove(item.id);
        } else if (item.isGroup && library.groups.remove(item.id)) {
            unlinkFromEveryParent(library, item.id);
        }
    }
}

void deleteContactEverywhere(ContactLibrary& library, const QString& contactId)
{
    library.contacts.removeIf([&](const WatermarkContact& contact) { return contact.id == contactId; });
    for (const QString& id : library.groups.ids())
        library.groups.find(id)->contacts.remove(contactId);
}

} // namespace dorvalink::data

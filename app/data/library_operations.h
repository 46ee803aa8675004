#pragma once

#include "data/contact_library.h"
#include "data/library_item_ref.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace dorvalink::data {

// Editing operations on a library held by the caller. Every edit either raises ArgumentError before it
// changes anything, or leaves a library without cycles and without memberships of missing items.

const WatermarkContact* findContactById(const ContactLibrary& library, const QString& id);

// The groups of the root column, in map order: top-level groups and groups that are nobody's child.
QList<ContactGroup> rootGroups(const ContactLibrary& library);

// The group itself, every group below it, and any child ids that name no group.
QSet<QString> collectGroupSubtree(const ContactLibrary& library, const QString& groupId);

// Whether every item may be added to the target group: entries must exist, groups must exist and must not
// be the target or one of its ancestors. False when the target does not exist.
bool canPlaceInGroup(const ContactLibrary& library, const QList<LibraryItemRef>& items,
                     const QString& targetGroupId);

// canPlaceInGroup for one list of items and many targets: the library is read once, each target then costs
// a walk up from it through the groups. The library must not change while the check is used.
class GroupPlacementCheck {
public:
    GroupPlacementCheck(const ContactLibrary& library, const QList<LibraryItemRef>& items);
    bool allowsTarget(const QString& targetGroupId) const;

private:
    const ContactLibrary& m_library;
    bool m_itemsExist = true;
    QSet<QString> m_groupItems;
    QHash<QString, QStringList> m_parents; // child group id → the groups that list it
};

void addItemsToGroup(ContactLibrary& library, const QList<LibraryItemRef>& items, const QString& targetGroupId);

// Moves or copies items dragged from `sourceColumn` (a group id, none for the root column, or any other
// marker for the all-watermarks column) to `target` (a group id, or none for the root).
void moveLibraryItems(ContactLibrary& library, const QList<LibraryItemRef>& items,
                      const std::optional<QString>& sourceColumn, const std::optional<QString>& target, bool copy);

// Removes items from one group; with no group, deletes the group items from the library.
void removeItemsFromGroup(ContactLibrary& library, const QList<LibraryItemRef>& items,
                          const std::optional<QString>& groupId);

void deleteContactEverywhere(ContactLibrary& library, const QString& contactId);
// The same for many entries at once, in one pass over the library.
void deleteContactsEverywhere(ContactLibrary& library, const QSet<QString>& contactIds);

} // namespace dorvalink::data

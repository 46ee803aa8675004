/*
 * Compares a backup with the current workspace and counts where they collide, changing neither.
 * computeImportPreview goes through contacts, groups and presets in turn, and all three add to the
 * same exactDuplicates and idConflicts totals of one ImportPreview. Contacts and presets come as
 * lists and are indexed by id first, while groups are looked up through their own collection. The
 * indexes hold pointers into the current bundle, so its lists must stay unchanged while the
 * counting runs.
 */
#include "backup/import_preview.h"

#include "backup/import_equality.h"

#include <QHash>
#include <QSet>

namespace dorvalink::backup {

using data::WatermarkContact;
using data::WatermarkPreset;

bool isPossibleDuplicateContact(const WatermarkContact& current, const WatermarkContact& incoming)
{
    const QString address = contactMatchKey(current.emailAddress);
    // Without the emptiness test, any two contacts that lack an address would look alike.
    // Differing addresses do not settle the matter: the names are still compared.
    if (!address.isEmpty() && address == contactMatchKey(incoming.emailAddress))
        return true;
    return contactMatchKey(current.name) == contactMatchKey(incoming.name);
}

namespace {

// Counts one item found by id in the workspace as an exact duplicate or an id conflict.
template <typename Item, typename Equal>
void countById(const QHash<QString, const Item*>& currentById, const Item& incoming, Equal equal, ImportPreview& preview)
{
    // An id the workspace does not have adds to neither count.
    const auto found = currentById.constFind(incoming.id);
    if (found == currentById.constEnd())
        return;
    if (equal(**found, incoming))
        ++preview.exactDuplicates;
    else
        ++preview.idConflicts;
}

// The first item of each id.
template <typename Item>
QHash<QString, const Item*> firstById(const QList<Item>& items)
{
    QHash<QString, const Item*> byId;
    byId.reserve(items.size());
    for (const Item& item : items) {
        // QHash::insert would replace an earlier entry, so this check is what lets the first item
        // win when an id occurs twice.
        if (!byId.contains(item.id))
            byId.insert(item.id, &item);
    }
    return byId;
}

// Reaches the same verdict as trying isPossibleDuplicateContact against each current contact, but
// through two sets, so the work grows with the sum of the list sizes and not with their product.
// The two rules have to be changed together.
void countContacts(const QList<WatermarkContact>& current, const QList<WatermarkContact>& incoming,
                   ImportPreview& preview)
{
    const QHash<QString, const WatermarkContact*> byId = firstById(current);
    QSet<QString> addresses;
    QSet<QString> names;
    for (const WatermarkContact& contact : current) {
        const QString address = contactMatchKey(contact.emailAddress);
        if (!address.isEmpty())
            addresses.insert(address);
        names.insert(contactMatchKey(contact.name));
    }
    for (const WatermarkContact& contact : incoming) {
        // A contact with a known id is counted by id alone and is not also reported as a possible
        // duplicate.
        if (byId.contains(contact.id)) {
            countById(byId, contact, contactsEqual, preview);
            continue;
        }
        const QString address = contactMatchKey(contact.emailAddress);
        // One condition covers address and name, so a contact that matches on both is counted
        // once.
        if ((!address.isEmpty() && addresses.contains(address)) || names.contains(contactMatchKey(contact.name)))
            ++preview.possibleDuplicateContacts;
    }
}

void countPresets(const QList<WatermarkPreset>& current, const QList<WatermarkPreset>& incoming,
                  ImportPreview& preview)
{
    const QHash<QString, const WatermarkPreset*> byId = firstById(current);
    QHash<QString, QSet<QString>> idsByLowerName;
    for (const WatermarkPreset& preset : current)
        idsByLowerName[preset.name.toLower()].insert(preset.id);
    for (const WatermarkPreset& preset : incoming) {
        // Unlike contacts, a preset goes on to the name check after its id was found, so one
        // preset can add to both an id count and recipeNameConflicts.
        countById(byId, preset, presetsEqual, preview);
        const auto named = idsByLowerName.constFind(preset.name.toLower());
        // If only p1 bears the name, an incoming p1 is no conflict but an incoming p2 is. If p1
        // and p3 both bear it, even an incoming p1 conflicts, because a size above 1 means another
        // id has that name too.
        if (named != idsByLowerName.constEnd() && (named->size() > 1 || !named->contains(preset.id)))
            ++preview.recipeNameConflicts;
    }
}

} // namespace

ImportPreview computeImportPreview(const data::WorkspaceBundle& current, const data::WorkspaceBundle& backup)
{
    ImportPreview preview;
    preview.incomingContacts = int(backup.library.contacts.size());
    preview.incomingGroups = int(backup.library.groups.size());
    preview.incomingPresets = int(backup.presets.size());
    countContacts(current.library.contacts, backup.library.contacts, preview);
    for (const QString& id : backup.library.groups.ids()) {
        const data::ContactGroup* incoming = backup.library.groups.find(id);
        const data::ContactGroup* existing = current.library.groups.find(id);
        if (existing == nullptr)
            continue;
        if (groupsEqual(*existing, *incoming))
            ++preview.exactDuplicates;
        else
            ++preview.idConflicts;
    }
    countPresets(current.presets, backup.presets, preview);
    return preview;
}

} // namespace dorvalink::backup

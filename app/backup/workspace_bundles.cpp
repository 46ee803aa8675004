/*
 * Builds the bundles that are exported, and strips font paths from settings and presets. Sharing
 * works by closure: the chosen groups grow to their subtrees, the groups then add their members to
 * the chosen contacts, and only with both id sets final are the items copied and their memberships
 * filtered. The functions take const input and change only their own copies.
 */
#include "backup/workspace_bundles.h"

#include "data/library_operations.h"

#include <iterator>

namespace dorvalink::backup {

using data::ContactGroup;
using data::ContactLibrary;
using data::WatermarkContact;
using data::WatermarkPreset;
using data::WatermarkSettings;
using data::WorkspaceBundle;

WatermarkSettings settingsWithoutFontPath(const WatermarkSettings& settings)
{
    WatermarkSettings copy = settings;
    copy.fontPath.reset();
    return copy;
}

// The copy is built from the three fields named here, so a field added to the preset has to be
// added here too.
WatermarkPreset presetWithoutFontPath(const WatermarkPreset& preset)
{
    return WatermarkPreset{preset.id, preset.name, settingsWithoutFontPath(preset.settings)};
}

namespace {

// The set answers whether an id was seen and the list keeps the order: b, a, b becomes b, a.
QStringList withoutRepeats(const QStringList& ids)
{
    QStringList unique;
    QSet<QString> seen;
    for (const QString& id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            unique.append(id);
        }
    }
    return unique;
}

// Keeps the order of `ids`, and also any repeats among them, since only membership in `included`
// is tested.
QStringList includedOnly(const QStringList& ids, const QSet<QString>& included)
{
    QStringList kept;
    for (const QString& id : ids) {
        if (included.contains(id))
            kept.append(id);
    }
    return kept;
}

} // namespace

WorkspaceBundle currentWorkspaceBundle(const ContactLibrary& library, const QStringList& taskContactIds,
                                       const QList<WatermarkPreset>& savedRecipes,
                                       const std::optional<WatermarkSettings>& lastUsedSettings)
{
    WorkspaceBundle bundle;
    bundle.kind = data::WorkspaceBackupKind::full;
    bundle.library = library; // a value: groups and their sets are copied with it
    bundle.presets = savedRecipes;
    bundle.taskRecipientIds = withoutRepeats(taskContactIds);
    bundle.lastSettings = lastUsedSettings;
    return bundle;
}

// Contacts, groups and the task pass through unchanged. Absent last settings stay absent.
WorkspaceBundle normalizeBundleForBackup(const WorkspaceBundle& bundle)
{
    WorkspaceBundle normalized = bundle;
    for (WatermarkPreset& preset : normalized.presets)
        preset = presetWithoutFontPath(preset);
    if (normalized.lastSettings)
        normalized.lastSettings = settingsWithoutFontPath(*normalized.lastSettings);
    return normalized;
}

WorkspaceBundle shareWorkspaceBundle(const ContactLibrary& library, const QList<WatermarkPreset>& savedRecipes,
                                     const ShareSelectionIds& selection)
{
    QSet<QString> groupIds;
    // Ids without a group are skipped before the subtree walk. Overlapping choices, such as a
    // group and its own child, merge in the set.
    for (const QString& chosen : selection.groupIds) {
        if (library.groups.contains(chosen))
            groupIds.unite(data::collectGroupSubtree(library, chosen));
    }
    // A subtree may name child ids without a group; only real groups are shared.
    for (auto it = groupIds.begin(); it != groupIds.end();)
        it = library.groups.contains(*it) ? std::next(it) : groupIds.erase(it);

    QSet<QString> libraryContactIds;
    for (const WatermarkContact& contact : library.contacts)
        libraryContactIds.insert(contact.id);
    // Starts from the contacts picked one by one and adds the members of each shared group.
    // groupIds holds only ids of existing groups by now, so find() can be dereferenced.
    QSet<QString> contactIds = selection.contactIds;
    for (const QString& groupId : groupIds)
        contactIds.unite(QSet<QString>(library.groups.find(groupId)->contacts.values().cbegin(),
                                       library.groups.find(groupId)->contacts.values().cend()));
    // Must follow the union, as picked ids and member ids may both name no contact. Picked c1, c9
    // and members c2, c8 against a library of c1, c2, c3 leave c1, c2.
    contactIds.intersect(libraryContactIds);

    WorkspaceBundle bundle;
    bundle.kind = data::WorkspaceBackupKind::share;
    // The loop runs over the library and not over contactIds, because a QSet has no defined order.
    for (const WatermarkContact& contact : library.contacts) {
        if (contactIds.contains(contact.id))
            bundle.library.contacts.append(contact);
    }
    for (const QString& id : library.groups.ids()) {
        if (!groupIds.contains(id))
            continue;
        const ContactGroup& group = *library.groups.find(id);
        // The real members of this group are already in contactIds, so the member filter drops
        // only ids that name no library contact.
        bundle.library.groups.insert(ContactGroup(group.id, group.name, group.topLevel,
                                                  includedOnly(group.contacts.values(), contactIds),
                                                  includedOnly(group.children.values(), groupIds)));
    }
    // Paths go here already, so a share bundle needs no normalising afterwards. Its task and last
    // settings are left unset.
    for (const WatermarkPreset& preset : savedRecipes) {
        if (selection.presetIds.contains(preset.id))
            bundle.presets.append(presetWithoutFontPath(preset));
    }
    return bundle;
}

} // namespace dorvalink::backup

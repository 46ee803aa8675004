/*
 * Merges a backup into the workspace, or returns the normalised backup for a replace. A merge
 * starts each list from the workspace's items and appends what the backup adds. Contacts go first,
 * because their map from backup id to result id decides which groups can stay and is used to
 * rewrite group members and the task. Groups then get their own map, completed before any group is
 * built. Presets are merged independently, by id and by name.
 */
#include "backup/workspace_merge.h"

#include "backup/import_equality.h"
#include "backup/workspace_bundles.h"
#include "common/errors.h"
#include "common/text.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <deque>

namespace dorvalink::backup {

using data::ContactGroup;
using data::WatermarkContact;
using data::WatermarkPreset;
using data::WorkspaceBundle;

namespace {

// Counted in code points and including the suffix; applied only to names that get one.
constexpr qsizetype kMaxPresetNameLength = 40;
// Bounds the tries for one id, so a generator that keeps repeating itself ends in a StateError and
// not in an endless loop.
constexpr int kFreshIdAttempts = 100;

// Draws ids from the generator until one is free. It keeps only a reference, so the generator must
// outlive it. The caller passes the taken ids, which lets contacts, groups and presets each have
// their own set.
class FreshIds {
public:
    explicit FreshIds(const UuidGenerator& generator) : m_generator(generator) {}

    // A new id outside `taken`, which it joins.
    QString take(QSet<QString>& taken) const
    {
        for (int attempt = 0; attempt < kFreshIdAttempts; ++attempt) {
            QString id = m_generator();
            if (!taken.contains(id)) {
                taken.insert(id);
                return id;
            }
        }
        throw StateError(QStringLiteral("고유 ID를 만들지 못했습니다."));
    }

private:
    const UuidGenerator& m_generator;
};

// The first attempt carries no number, so the second is the first numbered one, with 2.
QString importedSuffix(int attempt)
{
    if (attempt == 1)
        return QStringLiteral(" (가져옴)");
    return QStringLiteral(" (가져옴 ") + QString::number(attempt) + u')';
}

// `takenLowerNames` must hold lower-cased names, or the lookups miss. A free name is returned as
// it is, even when longer than the limit. The loop ends because each attempt has a different
// suffix and the set is finite.
QString uniqueName(const QString& name, const QSet<QString>& takenLowerNames)
{
    if (!takenLowerNames.contains(name.toLower()))
        return name;
    for (int attempt = 1;; ++attempt) {
        const QString suffix = importedSuffix(attempt);
        // The first suffix has 6 code points, so a 40-character name keeps its first 34; " (가져옴
        // 2)" has 8 and leaves 32. At least one character of the name is kept.
        const qsizetype room = std::max<qsizetype>(kMaxPresetNameLength - codePointLength(suffix), 1);
        const QString candidate = leadingCodePoints(name, room) + suffix;
        if (!takenLowerNames.contains(candidate.toLower()))
            return candidate;
    }
}

// An id missing from the map passes through unchanged, so a reference to an unknown item survives
// the merge as it was.
QStringList mapped(const QStringList& ids, const QHash<QString, QString>& idMap)
{
    QStringList result;
    result.reserve(ids.size());
    for (const QString& id : ids)
        result.append(idMap.value(id, id));
    return result;
}

struct ContactMerge {
    QList<WatermarkContact> contacts;
    QHash<QString, QString> idMap; // backup id → result id
};

// An incoming contact equal to the one under its id is not added again, one with an unused id is
// appended as it is, and one that clashes is appended under a fresh id. If workspace and backup
// differ on c1 and the generator gives u1, the result holds both and the map says c1 → u1.
ContactMerge mergeContacts(const QList<WatermarkContact>& current, const QList<WatermarkContact>& incoming,
                           const FreshIds& freshIds)
{
    ContactMerge merge{current, {}};
    QHash<QString, qsizetype> firstIndex;
    QSet<QString> ids;
    // Records an entry of the merged list. For a repeated id the first index stays, so comparisons
    // use the first holder. Added contacts are recorded too, so later backup contacts are compared
    // with them as well.
    const auto remember = [&](qsizetype index) {
        const QString& id = merge.contacts[index].id;
        ids.insert(id);
        if (!firstIndex.contains(id))
            firstIndex.insert(id, index);
    };
    for (qsizetype index = 0; index < merge.contacts.size(); ++index)
        remember(index);

    for (const WatermarkContact& contact : incoming) {
        const auto found = firstIndex.constFind(contact.id);
        if (found != firstIndex.constEnd() && contactsEqual(merge.contacts[*found], contact)) {
            merge.idMap.insert(contact.id, contact.id);
            continue;
        }
        WatermarkContact added = contact;
        if (found != firstIndex.constEnd())
            added.id = freshIds.take(ids);
        merge.idMap.insert(contact.id, added.id);
        merge.contacts.append(added);
        // Comes last in the loop body: inserting into firstIndex can invalidate `found`.
        remember(merge.contacts.size() - 1);
    }
    return merge;
}

// True for a group without members. An id the map does not know counts as unchanged.
bool allMembersKeptTheirIds(const ContactGroup& group, const QHash<QString, QString>& contactMap)
{
    const QStringList& members = group.contacts.values();
    return std::all_of(members.cbegin(), members.cend(),
                       [&](const QString& id) { return contactMap.value(id, id) == id; });
}

// Backup group id → result id. A group equal to the workspace's and holding only unchanged contacts keeps
// its id (and the workspace's group stands for it); any other clash takes a fresh id, and so does every
// kept group above a group that changed.
QHash<QString, QString> mapGroups(const data::ContactLibrary& current, const data::ContactLibrary& incoming,
                                  const QHash<QString, QString>& contactMap, const FreshIds& freshIds)
{
    QHash<QString, QString> idMap;
    // Incoming ids that are new to the workspace join this set as they are met, so a later fresh
    // id cannot repeat them.
    QSet<QString> taken(current.groups.ids().cbegin(), current.groups.ids().cend());
    // Groups the workspace's own group still stands for; the upward pass below may take them out.
    QSet<QString> kept;
    for (const QString& id : incoming.groups.ids()) {
        const ContactGroup& group = *incoming.groups.find(id);
        const ContactGroup* existing = current.groups.find(id);
        if (existing == nullptr) {
            idMap.insert(id, id);
            taken.insert(id);
        } else if (groupsEqual(*existing, group) && allMembersKeptTheirIds(group, contactMap)) {
            // Equal content alone is not enough: if a member moved to a fresh id, the workspace's
            // group would still list the other contact under the old id.
            idMap.insert(id, id);
            kept.insert(id);
        } else {
            idMap.insert(id, freshIds.take(taken));
        }
    }

    // Reverses the child lists, so that the groups directly above a changed one can be found
    // without a search.
    QHash<QString, QStringList> parents;
    for (const QString& id : incoming.groups.ids()) {
        for (const QString& child : incoming.groups.find(id)->children.values())
            parents[child].append(id);
    }
    // Starts with the groups that got a fresh id. New groups under their own id are not queued,
    // since references to them stay right.
    std::deque<QString> changed;
    for (const QString& id : incoming.groups.ids()) {
        if (idMap.value(id) != id)
            changed.push_back(id);
    }
    // Carries changes upward. Where A holds B and B holds C, and only C changed, B gets a fresh id
    // and then A does; otherwise the workspace's B would stand and lead to the old C.
    while (!changed.empty()) {
        const QString id = changed.front();
        changed.pop_front();
        for (const QString& parent : parents.value(id)) {
            // remove() succeeds once per group, so no group is renamed twice here and a cycle of
            // groups still ends. Parents outside `kept` are built from the backup anyway and have
            // their child ids mapped then.
            if (kept.remove(parent)) {
                idMap.insert(parent, freshIds.take(taken));
                changed.push_back(parent);
            }
        }
    }
    return idMap;
}

QList<ContactGroup> mergeGroups(const data::ContactLibrary& current, const data::ContactLibrary& incoming,
                                const QHash<QString, QString>& contactMap, const FreshIds& freshIds)
{
    // The whole map is needed up front, because a parent may come before its child in the list.
    const QHash<QString, QString> groupMap = mapGroups(current, incoming, contactMap, freshIds);
    QList<ContactGroup> groups = current.groups.values();
    QSet<QString> resultIds(current.groups.ids().cbegin(), current.groups.ids().cend());
    for (const QString& id : incoming.groups.ids()) {
        const QString resultId = groupMap.value(id);
        // The result id is already there, as for a kept group, so the existing group stands for
        // it.
        if (resultIds.contains(resultId))
            continue;
        const ContactGroup& group = *incoming.groups.find(id);
        // Groups that keep their own id are mapped too, since a member or child may have moved to
        // a fresh one.
        groups.append(ContactGroup(resultId, group.name, group.topLevel, mapped(group.contacts.values(), contactMap),
                                   mapped(group.children.values(), groupMap)));
        resultIds.insert(resultId);
    }
    return groups;
}

QList<WatermarkPreset> mergePresets(const QList<WatermarkPreset>& current, const QList<WatermarkPreset>& incoming,
                                    const FreshIds& freshIds)
{
    QList<WatermarkPreset> presets = current;
    QHash<QString, qsizetype> firstIndex;
    QSet<QString> ids;
    QSet<QString> lowerNames;
    const auto remember = [&](qsizetype index) {
        const WatermarkPreset& preset = presets[index];
        ids.insert(preset.id);
        lowerNames.insert(preset.name.toLower());
        if (!firstIndex.contains(preset.id))
            firstIndex.insert(preset.id, index);
    };
    for (qsizetype index = 0; index < presets.size(); ++index)
        remember(index);

    for (const WatermarkPreset& preset : incoming) {
        // The path is dropped before the comparison, so what is compared is exactly what would be
        // added.
        WatermarkPreset added = presetWithoutFontPath(preset);
        const auto found = firstIndex.constFind(added.id);
        if (found != firstIndex.constEnd()) {
            if (presetsEqual(presets[*found], added))
                continue;
            added.id = freshIds.take(ids);
        }
        // Applies to each added preset, whether or not its id changed. Added names are remembered:
        // with "Draft" in the workspace, two new presets named "draft" become "draft (가져옴)" and
        // "draft (가져옴 2)".
        added.name = uniqueName(added.name, lowerNames);
        presets.append(added);
        remember(presets.size() - 1);
    }
    return presets;
}

} // namespace

QString uniqueImportedPresetName(const QString& name, const QList<WatermarkPreset>& recipes)
{
    QSet<QString> lowerNames;
    for (const WatermarkPreset& recipe : recipes)
        lowerNames.insert(recipe.name.toLower());
    return uniqueName(name, lowerNames);
}

WorkspaceBundle mergeImportedWorkspace(const WorkspaceBundle& current, const WorkspaceBundle& backup,
                                       const ImportChoice& choice, const UuidGenerator& newId)
{
    const bool fullBackup = backup.kind == data::WorkspaceBackupKind::full;
    // Replace does not look at the workspace or at the two import flags.
    if (choice.mode == WorkspaceImportMode::replace) {
        if (!fullBackup)
            throw FormatError(QStringLiteral("동료 공유 파일은 전체 교체에 사용할 수 없습니다."));
        return normalizeBundleForBackup(backup);
    }

    const FreshIds freshIds(newId);
    ContactMerge contacts = mergeContacts(current.library.contacts, backup.library.contacts, freshIds);
    const QList<ContactGroup> groups = mergeGroups(current.library, backup.library, contacts.idMap, freshIds);

    WorkspaceBundle result;
    // The result stands for the whole workspace, so it is full even when a share backup was
    // merged.
    result.kind = data::WorkspaceBackupKind::full;
    result.presets = mergePresets(current.presets, backup.presets, freshIds);
    // The backup's task replaces the current one and is not appended. Its ids are mapped, so a
    // contact copied under a fresh id is still the one addressed.
    result.taskRecipientIds = choice.importTaskRecipients && fullBackup
                                  ? mapped(backup.taskRecipientIds, contacts.idMap)
                                  : current.taskRecipientIds;
    // When the backup's settings are chosen and it has none, the result has none either.
    result.lastSettings = choice.importLastSettings && fullBackup ? backup.lastSettings : current.lastSettings;
    result.library = data::ContactLibrary(std::move(contacts.contacts), groups);
    return result;
}

} // namespace dorvalink::backup

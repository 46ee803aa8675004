/*
 * Links the task's list of contact ids with the contact library: it reads a task's entries,
 * resolves chosen contacts and groups, finds or makes entries for typed texts, and suggests
 * entries while typing. Ids name entries, but a task is kept free of repeated texts, so the
 * functions that extend it compare watermark texts as well. The functions work only on the library
 * and lists passed in; those taking a non-const reference change them in place.
 */
#include "workspace/task/task_text_operations.h"

#include "common/text.h"
#include "common/uuid.h"
#include "data/library_operations.h"

#include <QHash>

namespace dorvalink::workspace {

namespace {

// Each call makes a new id, so the callers first look for an entry with the same text; otherwise
// the library would collect duplicates.
data::WatermarkContact contactMadeFromText(const QString& text)
{
    return data::WatermarkContact{newUuidV4(), text, text, text, QString(), true, true};
}

// Library entries by id, the first of each id (the library's own lookup rule), for lookups in a loop.
QHash<QString, const data::WatermarkContact*> contactsById(const data::ContactLibrary& library)
{
    // The pointers lead into library.contacts, so the map is good only until that list changes.
    QHash<QString, const data::WatermarkContact*> byId;
    byId.reserve(library.contacts.size());
    for (const data::WatermarkContact& contact : library.contacts)
        if (!byId.contains(contact.id))
            byId.insert(contact.id, &contact);
    return byId;
}

// Position of the first entry of each text.
QHash<QString, qsizetype> firstPositionByText(const data::ContactLibrary& library)
{
    QHash<QString, qsizetype> byText;
    byText.reserve(library.contacts.size());
    for (qsizetype i = 0; i < library.contacts.size(); ++i)
        if (!byText.contains(library.contacts[i].watermarkText))
            byText.insert(library.contacts[i].watermarkText, i);
    return byText;
}

} // namespace

// Gives copies in the task's order. Ids the library does not know are dropped and a repeated id
// counts once, but two ids with the same text both stay.
QList<data::WatermarkContact> taskWatermarksOf(const data::ContactLibrary& library, const QStringList& taskIds)
{
    const QHash<QString, const data::WatermarkContact*> byId = contactsById(library);
    QList<data::WatermarkContact> shown;
    QSet<QString> seen;
    for (const QString& id : taskIds) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        if (const data::WatermarkContact* contact = byId.value(id))
            shown.append(*contact);
    }
    return shown;
}

// Collects ids first and then walks the library, so the result has the library's order, not that
// of the selection. A contact chosen directly and also through a group comes out once, and an id
// without an entry drops out.
QList<data::WatermarkContact> resolveItemContacts(const data::ContactLibrary& library,
                                                  const QList<data::LibraryItemRef>& items)
{
    QSet<QString> ids;
    for (const data::LibraryItemRef& item : items) {
        if (!item.isGroup) {
            ids.insert(item.id);
            continue;
        }
        if (!library.groups.contains(item.id))
            continue;
        // A group stands for its whole subtree, so members of nested groups are included.
        for (const QString& groupId : data::collectGroupSubtree(library, item.id)) {
            if (const data::ContactGroup* group = library.groups.find(groupId)) {
                for (const QString& member : group->contacts.values())
                    ids.insert(member);
            }
        }
    }
    QList<data::WatermarkContact> contacts;
    QSet<QString> taken;
    for (const data::WatermarkContact& contact : library.contacts) {
        if (ids.contains(contact.id) && !taken.contains(contact.id)) {
            taken.insert(contact.id);
            contacts.append(contact);
        }
    }
    return contacts;
}

// The text is compared exactly, including case and spaces. The result is a copy, so changing it
// does not change the library.
data::WatermarkContact ensureContactForText(data::ContactLibrary& library, const QString& text)
{
    for (const data::WatermarkContact& contact : library.contacts) {
        if (contact.watermarkText == text)
            return contact;
    }
    library.contacts.append(contactMadeFromText(text));
    return library.contacts.constLast();
}

// No group id, or one the library no longer has, leaves everything as it is.
void joinGroupIfPresent(data::ContactLibrary& library, const std::optional<QString>& groupId, const QString& contactId)
{
    if (!groupId)
        return;
    if (data::ContactGroup* group = library.groups.find(*groupId))
        group->contacts.insert(contactId);
}

// The first id of each text wins, and the task's own ids come before the added ones. If a and b
// both read "X" and c reads "Y", the task a, b with c added becomes a, c. Added contacts are
// looked up by id, so they must already be in the library.
QStringList taskIdsWithContacts(const data::ContactLibrary& library, const QStringList& taskIds,
                                const QList<data::WatermarkContact>& added)
{
    const QHash<QString, const data::WatermarkContact*> byId = contactsById(library);
    QStringList kept;
    QSet<QString> keptTexts;
    const auto consider = [&](const QString& id) {
        const data::WatermarkContact* contact = byId.value(id);
        if (!contact || keptTexts.contains(contact->watermarkText))
            return;
        keptTexts.insert(contact->watermarkText);
        kept.append(id);
    };
    for (const QString& id : taskIds)
        consider(id);
    for (const data::WatermarkContact& contact : added)
        consider(contact.id);
    return kept;
}

// Returns the last entry of the whole task, which need not belong to the last text. For a task
// showing "X" and the texts "Y", "X", only "Y" is appended and its entry returned; with "X" alone,
// the entry of "X" is returned although nothing was added.
std::optional<data::WatermarkContact> appendWatermarkTextsToTask(data::ContactLibrary& library, QStringList& taskIds,
                                                                 const std::optional<QString>& targetGroupId,
                                                                 const QStringList& texts)
{
    // Positions are kept rather than pointers, because appending below may move the entries in
    // memory but leaves their positions unchanged.
    QHash<QString, qsizetype> entryByText = firstPositionByText(library);
    QSet<QString> taskTexts;
    for (const data::WatermarkContact& contact : taskWatermarksOf(library, taskIds))
        taskTexts.insert(contact.watermarkText);

    for (const QString& text : texts) {
        qsizetype position = entryByText.value(text, -1);
        if (position < 0) {
            library.contacts.append(contactMadeFromText(text));
            position = library.contacts.size() - 1;
            // Recorded at once, so the same text later in the list finds this entry instead of
            // making a second one.
            entryByText.insert(text, position);
        }
        const QString id = library.contacts[position].id;
        // Comes before the task check, so a text the task already shows still joins the target
        // group.
        joinGroupIfPresent(library, targetGroupId, id);
        if (taskTexts.contains(text))
            continue;
        taskTexts.insert(text);
        taskIds.append(id);
    }
    if (taskIds.isEmpty())
        return std::nullopt;
    if (const data::WatermarkContact* last = data::findContactById(library, taskIds.constLast()))
        return *last;
    return std::nullopt;
}

// Matches anywhere in the text, ignoring case, and keeps the library's order without ranking.
// Blank input has to return early, since an empty needle is contained in every text.
QList<data::WatermarkContact> quickWatermarkSuggestions(const data::ContactLibrary& library, const QString& typed)
{
    const QString needle = trimText(typed).toLower();
    QList<data::WatermarkContact> suggestions;
    if (needle.isEmpty())
        return suggestions;
    for (const data::WatermarkContact& contact : library.contacts) {
        if (!contact.watermarkText.toLower().contains(needle))
            continue;
        suggestions.append(contact);
        // Tested after the append, so the list stops at exactly the limit and the rest of the
        // library is not searched.
        if (suggestions.size() == kMaxQuickSuggestions)
            break;
    }
    return suggestions;
}

} // namespace dorvalink::workspace

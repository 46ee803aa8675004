#pragma once

// The rules by which texts and library items enter the task, as functions over the values the screen
// holds (the library, the task's contact ids, the target group). The screen state calls them inside its
// rebuilds; they never show anything and never save.
//
// The task keeps at most one entry per distinct watermark text. A typed text reuses the first library entry
// with exactly that text, otherwise it becomes a new entry whose name and greeting are the text.

#include "data/contact_library.h"
#include "data/library_item_ref.h"
#include "data/watermark_contact.h"
#include "workspace/document/watermark_text_check.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace dorvalink::workspace {

// The task as shown and exported: the ids without repeats (first occurrence kept), mapped to their library
// entries, ids without an entry dropped, in task order.
QList<data::WatermarkContact> taskWatermarksOf(const data::ContactLibrary& library, const QStringList& taskIds);

// The library entries that the items name: entries themselves, and the members of named groups and of
// every group below them; in library order, each once. Unknown ids name nothing.
QList<data::WatermarkContact> resolveItemContacts(const data::ContactLibrary& library,
                                                  const QList<data::LibraryItemRef>& items);

// The first entry with exactly this text; when there is none, a new entry made from the text is appended to
// the library. Either way the entry is returned.
data::WatermarkContact ensureContactForText(data::ContactLibrary& library, const QString& text);

// Adds the entry to the group when `groupId` names a group of the library; otherwise nothing.
void joinGroupIfPresent(data::ContactLibrary& library, const std::optional<QString>& groupId,
                        const QString& contactId);

// The task after adding entries: the current ids followed by the added ones, keeping an id only when its
// entry exists and its text was not kept before. Earlier entries win and ids of vanished entries leave.
QStringList taskIdsWithContacts(const data::ContactLibrary& library, const QStringList& taskIds,
                                const QList<data::WatermarkContact>& added);

// Applies a bulk-add result (texts already trimmed and within the limit): each text finds or makes its
// entry, joins the target group when it exists, and is appended to the task unless the task already shows
// that text. Ids already in the task stay as they are, stale ones included. Returns the entry of the task's
// last id, when it names one: the entry to show.
std::optional<data::WatermarkContact> appendWatermarkTextsToTask(data::ContactLibrary& library,
                                                                 QStringList& taskIds,
                                                                 const std::optional<QString>& targetGroupId,
                                                                 const QStringList& texts);

// At most this many suggestions show under the quick input.
inline constexpr int kMaxQuickSuggestions = 8;

// The quick input's suggestions: the first entries, in library order, whose text contains the typed text
// (trimmed) in any letter case; none for an empty input.
QList<data::WatermarkContact> quickWatermarkSuggestions(const data::ContactLibrary& library, const QString& typed);

} // namespace dorvalink::workspace

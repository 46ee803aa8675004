// What the library panel does with its selection: drag and drop, the context menu, removing and deleting,
// groups, the group dialog and the clipboard, and the clean-up that ends every edit.

#include "workspace/library/watermark_library_panel_state.h"

#include "common/errors.h"
#include "common/uuid.h"
#include "data/library_operations.h"
#include "localization/korean_translation.h"
#include "workspace/library/library_clipboard.h"

#include <algorithm>

namespace dorvalink::workspace {

namespace {

// True only for a column that stands for a group. The root column has no value and the
// all-contacts column has a marker, so neither may be handed on as a group id.
bool isGroupColumn(const LibraryColumn& column)
{
    return column && *column != data::kAllContactsColumn;
}

} // namespace

// ---- Drag and drop ------------------------------------------------------------------------------------------

data::LibraryDragPayload WatermarkLibraryPanelState::dragPayloadForRow(const data::LibraryItemRef& item,
                                                                       const LibraryColumn& column) const
{
    data::LibraryDragPayload payload;
    // The order of the selection is kept in the payload. A row outside the selection travels
    // alone, and the selection itself stays as it was.
    payload.items = isRowSelected(column, item) ? selection : QList<data::LibraryItemRef>{item};
    // The column of origin goes along so that dropLibraryItems can recognise a drop back onto the
    // same column and can tell the move where the items came from.
    payload.sourceColumn = column;
    return payload;
}

QString WatermarkLibraryPanelState::dragCardText(const data::LibraryDragPayload& payload) const
{
    // A single item shows its own label, while several show only their number: three items give
    // "3개 항목".
    if (payload.items.size() == 1)
        return rowLabel(payload.items.first());
    return QString::number(payload.items.size()) + QStringLiteral("개 항목");
}

bool WatermarkLibraryPanelState::acceptsDropOnGroupRow(const data::LibraryDragPayload& payload,
                                                       const QString& groupId) const
{
    return data::canPlaceInGroup(library(), payload.items, groupId);
}

bool WatermarkLibraryPanelState::acceptsDropOnColumn(const data::LibraryDragPayload& payload,
                                                     const LibraryColumn& column) const
{
    if (!column) {
        // Only groups can stand at the root, so one contact among the dragged items refuses the
        // whole drop. A group deleted since the drag began refuses it too.
        return std::all_of(payload.items.cbegin(), payload.items.cend(), [&](const data::LibraryItemRef& item) {
            return item.isGroup && library().groups.contains(item.id);
        });
    }
    // This value marks a column and is not a group id, so it is turned away before the placement
    // rule would look it up.
    if (*column == data::kAllContactsColumn)
        return false;
    return data::canPlaceInGroup(library(), payload.items, *column);
}

void WatermarkLibraryPanelState::dropLibraryItems(const data::LibraryDragPayload& payload, const LibraryColumn& target,
                                                  bool copy)
{
    // Items dropped back onto their own column stay as they are. (For the root column the library rule would
    // otherwise unlink the groups from their other parents.)
    if (payload.sourceColumn == target)
        return;
    // The drop is judged before ensureWritable is called, because that gate may show the user a
    // message and should speak up only for a drop that could otherwise happen.
    const bool accepted = target ? acceptsDropOnGroupRow(payload, *target) : acceptsDropOnColumn(payload, target);
    if (!accepted || !m_inputs.ensureWritable())
        return;
    try {
        // A refusal by the library arrives as an ArgumentError. Returning from the handler skips
        // libraryPanelChanged, so no view is redrawn and no change is reported for a library that
        // stayed the same.
        editLibrary([&](data::ContactLibrary& library) {
            data::moveLibraryItems(library, payload.items, payload.sourceColumn, target, copy);
        });
    } catch (const ArgumentError&) {
        return; // refused before anything changed
    }
    libraryPanelChanged();
}

void WatermarkLibraryPanelState::addRowToTask(const data::LibraryItemRef& item, const LibraryColumn& column)
{
    if (!m_inputs.onAddToTask)
        return;
    data::LibraryDragPayload payload = dragPayloadForRow(item, column);
    // Adding to the task takes nothing out of a column, so the payload names no source. The "task"
    // entry of the menu sends the same shape.
    payload.sourceColumn.reset();
    m_inputs.onAddToTask(payload);
}

// ---- Context menu ------------------------------------------------------------------------------------------

QCoro::Task<void> WatermarkLibraryPanelState::rightClickRow(data::LibraryItemRef item, LibraryColumn column,
                                                            int columnIndex, LibraryModifiers modifiers,
                                                            QPoint globalPosition)
{
    // A right click inside a multiple selection keeps it, so the menu acts on all of it. Otherwise
    // the row is selected first, because the menu entries are worked out from the selection.
    if (!isRowSelected(column, item))
        selectLibraryItem(item, column, columnIndex, modifiers);
    QCoro::Task<void> menu = showLibraryContextMenu(globalPosition);
    co_await std::move(menu);
}

QCoro::Task<void> WatermarkLibraryPanelState::rightClickColumn(LibraryColumn column, QPoint globalPosition)
{
    // Only the focused column moves; the selection and activeColumn stay. Paste therefore aims at
    // the clicked column, while the remove entry still concerns the rows selected earlier.
    focusedColumn = column;
    notify(selectionChanged);
    QCoro::Task<void> menu = showLibraryContextMenu(globalPosition);
    co_await std::move(menu);
}

QList<LibraryMenuEntry> WatermarkLibraryPanelState::contextMenuEntries() const
{
    const bool any = !selection.isEmpty();
    const bool oneGroup = selection.size() == 1 && selection.first().isGroup;
    const bool oneContact = selection.size() == 1 && !selection.first().isGroup;
    // The wording follows activeColumn through the same three cases as removeSelectedLibraryItems:
    // exclude from a group, delete groups at the root, delete for good in the all-contacts column.
    // Change both together.
    QString removeLabel = QStringLiteral("이 그룹에서 제외…");
    if (!activeColumn)
        removeLabel = QStringLiteral("그룹 삭제…");
    else if (*activeColumn == data::kAllContactsColumn)
        removeLabel = QStringLiteral("영구 삭제…");
    // The values are the strings that runMenuEntry compares, so a renamed value must change in
    // both places. The entry with an empty value is the divider.
    return {
        {QStringLiteral("task"), QStringLiteral("이번 작업에 추가"), any},
        {QStringLiteral("assign"), QStringLiteral("그룹에 추가…"), any},
        {QStringLiteral("copy"), QStringLiteral("복사"), any},
        {QStringLiteral("paste"), QStringLiteral("붙여넣기"), targetGroupId().has_value()},
        {QString(), QString(), false},
        {QStringLiteral("new"), QStringLiteral("새 그룹 만들기…"), true},
        {QStringLiteral("rename"), QStringLiteral("그룹 이름 변경…"), oneGroup},
        {QStringLiteral("remove"), removeLabel, any},
        {QStringLiteral("edit"), QStringLiteral("문구 편집…"), oneContact},
    };
}

QCoro::Task<void> WatermarkLibraryPanelState::showLibraryContextMenu(QPoint globalPosition)
{
    if (!m_services.popupMenu)
        co_return;
    // The menu stays open for as long as the user likes and this object may be destroyed
    // meanwhile, so the guard is tested after the wait before any member is used.
    const QPointer<WatermarkLibraryPanelState> guard = self();
    const QList<LibraryMenuEntry> entries = contextMenuEntries();
    QCoro::Task<std::optional<QString>> menu = m_services.popupMenu(globalPosition, entries);
    const std::optional<QString> chosen = co_await std::move(menu);
    if (!guard || !chosen)
        co_return;
    // The choice is checked against the list that was shown, not a fresh one. An unknown value, a
    // disabled entry or the divider, whose enabled flag is false, ends here.
    const bool enabled = std::any_of(entries.cbegin(), entries.cend(), [&](const LibraryMenuEntry& entry) {
        return entry.value == *chosen && entry.enabled;
    });
    if (!enabled)
        co_return;
    QCoro::Task<void> running = runMenuEntry(*chosen);
    co_await std::move(running);
}

// The selection may have changed while the menu was open, so the operations test it again instead
// of relying on the enabled flags. A value that matches no branch does nothing.
QCoro::Task<void> WatermarkLibraryPanelState::runMenuEntry(QString value)
{
    if (value == QLatin1String("task")) {
        if (m_inputs.onAddToTask && !selection.isEmpty())
            m_inputs.onAddToTask({selection, std::nullopt});
    } else if (value == QLatin1String("assign")) {
        QCoro::Task<void> choosing = chooseGroupForSelection();
        co_await std::move(choosing);
    } else if (value == QLatin1String("copy")) {
        copyLibraryItems();
    } else if (value == QLatin1String("paste")) {
        QCoro::Task<void> pasting = pasteLibraryItems();
        co_await std::move(pasting);
    } else if (value == QLatin1String("new")) {
        createLibraryGroup();
    } else if (value == QLatin1String("rename")) {
        renameSelectedGroup();
    } else if (value == QLatin1String("remove")) {
        QCoro::Task<void> removing = removeSelectedLibraryItems();
        co_await std::move(removing);
    } else if (value == QLatin1String("edit")) {
        if (!selection.isEmpty() && !selection.first().isGroup) {
            // The lookup gives null when the contact has left the library, and then no editor
            // opens. The editor belongs to activeColumn, since that is the column the selected row
            // stands in.
            if (const data::WatermarkContact* contact = findContact(selection.first().id))
                startContactTextEdit(*contact, activeColumn);
        }
    }
}

// ---- Removing and deleting -----------------------------------------------------------------------------------

QCoro::Task<void> WatermarkLibraryPanelState::removeSelectedLibraryItems()
{
    if (selection.isEmpty())
        co_return;
    const QPointer<WatermarkLibraryPanelState> guard = self();
    // Column and items are copied before the question is asked. A click that changes the selection
    // while the dialog is open cannot change what the user is agreeing to remove.
    const LibraryColumn column = activeColumn;
    const QList<data::LibraryItemRef> items = selection;

    QString title;
    QString message;
    QSet<QString> contacts;
    if (column == data::kAllContactsColumn) {
        // Only contacts can be deleted here, so groups are passed over and the count leaves them
        // out: two contacts and one group ask about 2. With groups alone there is nothing to ask.
        for (const data::LibraryItemRef& item : items) {
            if (!item.isGroup)
                contacts.insert(item.id);
        }
        if (contacts.isEmpty())
            co_return;
        title = QStringLiteral("워터마크 영구 삭제");
        message = QStringLiteral("선택한 문구 ") + QString::number(contacts.size())
                  + QStringLiteral("개를 라이브러리·모든 그룹·이번 작업에서 영구 삭제합니다. 계속할까요?");
    } else if (!column) {
        title = QStringLiteral("그룹 삭제");
        message = QStringLiteral("선택한 그룹 ") + QString::number(items.size())
                  + QStringLiteral("개를 삭제할까요?\n워터마크 문구는 유지됩니다. 하위 그룹도 삭제되지 않습니다.");
    } else {
        title = QStringLiteral("그룹에서 제외");
        message = QStringLiteral("선택한 항목 ") + QString::number(items.size())
                  + QStringLiteral("개를 이 그룹에서 제외할까요?\n워터마크 문구와 다른 그룹 소속은 유지됩니다.");
    }
    // The gate comes before the question, so nobody confirms a removal that could not be saved.
    // Without a confirm service nothing is removed at all.
    if (!m_inputs.ensureWritable() || !m_services.confirm)
        co_return;
    // The count is already part of the Korean text when it is translated, so the translation
    // receives whole sentences with the number inside.
    QCoro::Task<bool> asking = m_services.confirm(shell::translateForState(title), shell::translateForState(message));
    const bool confirmed = co_await std::move(asking);
    if (!guard || !confirmed)
        co_return;

    editLibrary([&](data::ContactLibrary& library) {
        // The copied column, not the current activeColumn, picks the operation. An empty column
        // reaches removeItemsFromGroup as the root, the case the question described as deleting
        // groups.
        if (column == data::kAllContactsColumn)
            data::deleteContactsEverywhere(library, contacts);
        else
            data::removeItemsFromGroup(library, items, column);
    });
    // After a removal at the root the opened chain may run through deleted groups, so it is closed
    // completely and only the root column remains.
    if (!column) {
        path.clear();
        focusedColumn.reset();
    }
    // The removed rows leave the selection before the clean-up, which notifies the views and
    // reports to the screen.
    setSelection({});
    libraryPanelChanged();
}

QCoro::Task<void> WatermarkLibraryPanelState::removeRow(data::LibraryItemRef item, LibraryColumn column)
{
    // Selection and activeColumn are set as a pair, because the selected rows must all belong to
    // that column and the removal reads both. The views are told before the question appears, so
    // the user sees which row it concerns.
    setSelection({item});
    activeColumn = column;
    notify(selectionChanged);
    QCoro::Task<void> removing = removeSelectedLibraryItems();
    co_await std::move(removing);
}

// ---- Groups ----------------------------------------------------------------------------------------------------

void WatermarkLibraryPanelState::createLibraryGroup()
{
    if (!m_inputs.ensureWritable())
        return;
    // Only one rename can be open, since a single set of fields holds it. It is committed before
    // the target is read and before the new group takes those fields over.
    if (isRenameOpen())
        commitGroupRename();
    const std::optional<QString> target = targetGroupId();
    const QString id = newUuidV4();
    const data::LibraryItemRef created = data::LibraryItemRef::group(id);
    // The group is inserted before it is linked to its parent, and both steps form one edit.
    // Without a target it gets no parent and so stands at the root.
    editLibrary([&](data::ContactLibrary& library) {
        library.groups.insert(data::ContactGroup(id, defaultGroupName()));
        if (target)
            data::addItemsToGroup(library, {created}, *target);
    });
    // This method does not end in libraryPanelChanged, so it drops the cached columns itself. The
    // selection below needs lists that already contain the new group.
    invalidateColumns();
    // The root is column 0 and entry i of the path is column i + 1. With the path [A, B] and
    // target B, indexOf gives 1 and the new row is in column 2.
    const int columnIndex = target ? int(path.indexOf(*target)) + 1 : 0;
    selectLibraryItem(created, target, columnIndex, {});
    if (m_inputs.onLibraryChanged)
        m_inputs.onLibraryChanged();
    // The rename starts last, once the group exists, is selected and has been reported. Until a
    // name is committed the library holds the default one.
    startGroupRename(id, target, true);
}

void WatermarkLibraryPanelState::renameSelectedGroup()
{
    if (selection.size() != 1 || !selection.first().isGroup)
        return;
    if (!m_inputs.ensureWritable())
        return;
    startGroupRename(selection.first().id, activeColumn);
}

QString WatermarkLibraryPanelState::groupPathLabel(const QString& groupId) const
{
    QStringList names;
    QSet<QString> seen;
    std::optional<QString> current = groupId;
    // Climbs from the group to its first parent again and again, putting each name in front. A
    // group with several parents thus shows one path only, and a missing group adds an empty name.
    while (current) {
        // A cycle would keep the climb going for ever. If A and B are each other's first parent,
        // starting at A gives " / B / A", the empty first part marking the break.
        if (seen.contains(*current)) {
            names.prepend(QString());
            break;
        }
        seen.insert(*current);
        const data::ContactGroup* group = library().groups.find(*current);
        names.prepend(group ? group->name : QString());
        current = index().firstParent(*current);
    }
    return names.join(QStringLiteral(" / "));
}

QCoro::Task<void> WatermarkLibraryPanelState::chooseGroupForSelection()
{
    const QList<data::LibraryItemRef> items = selection;
    if (items.isEmpty() || !m_services.chooseGroup || !m_inputs.ensureWritable())
        co_return;
    const QPointer<WatermarkLibraryPanelState> guard = self();
    QList<LibraryGroupChoice> choices;
    // The check is built once for these items and then asked about each group, so the dialog
    // offers only groups that can take the whole selection.
    const data::GroupPlacementCheck placement(library(), items);
    for (const QString& id : library().groups.ids()) {
        if (placement.allowsTarget(id))
            choices.append({id, groupPathLabel(id)});
    }
    QCoro::Task<std::optional<QString>> choosing = m_services.chooseGroup(choices);
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!guard || !chosen)
        co_return;
    // The library may have changed while the dialog was open, so this call judges the placement
    // again instead of trusting the offered list.
    assignItemsToGroup(items, *chosen);
}

void WatermarkLibraryPanelState::assignItemsToGroup(const QList<data::LibraryItemRef>& items, const QString& groupId)
{
    if (!data::canPlaceInGroup(library(), items, groupId))
        return; // all or nothing: a missing item or group, or a group into its own subtree
    if (!m_inputs.ensureWritable())
        return;
    editLibrary([&](data::ContactLibrary& library) { data::addItemsToGroup(library, items, groupId); });
    libraryPanelChanged();
}

// ---- Clipboard -------------------------------------------------------------------------------------------------

void WatermarkLibraryPanelState::copyLibraryItems()
{
    if (!selection.isEmpty() && m_services.writeClipboard)
        m_services.writeClipboard(selection);
}

QCoro::Task<void> WatermarkLibraryPanelState::pasteLibraryItems()
{
    // The target is fixed before the clipboard is read, so moving the focus during the wait does
    // not send the items to another group.
    const std::optional<QString> target = targetGroupId();
    if (!target || !m_services.readClipboardText)
        co_return;
    const QPointer<WatermarkLibraryPanelState> guard = self();
    QCoro::Task<std::optional<QString>> reading = m_services.readClipboardText();
    const std::optional<QString> text = co_await std::move(reading);
    if (!guard || !text)
        co_return;
    // Text that does not parse as library items gives no value and the paste ends quietly. Parsed
    // references may still name missing items, which assignItemsToGroup refuses.
    const std::optional<QList<data::LibraryItemRef>> items = parseLibraryClipboardText(*text);
    if (!items)
        co_return;
    assignItemsToGroup(*items, *target);
}

// ---- Adding and the clean-up ---------------------------------------------------------------------------------

bool WatermarkLibraryPanelState::addTextInColumn(const LibraryColumn& column, const QString& text)
{
    if (!m_inputs.onAddText)
        return false;
    // The root and the all-contacts column both pass no group, so the text is added without a
    // group membership.
    const std::optional<QString> groupId = isGroupColumn(column) ? column : std::nullopt;
    if (!m_inputs.onAddText(groupId, text))
        return false;
    libraryPanelChanged();
    return true;
}

void WatermarkLibraryPanelState::runDetached(QCoro::Task<void> task)
{
    // The lambda captures nothing on purpose: a coroutine's parameters live in its own frame,
    // while captures would die with the lambda object when runDetached returns.
    const auto run = [](QPointer<WatermarkLibraryPanelState> guard, QCoro::Task<void> running) -> QCoro::Task<void> {
        try {
            co_await std::move(running);
        } catch (...) {
            // Nobody awaits this task, so an exception has to be caught here or it would be lost.
            // If the panel state is gone, there is no one left to tell.
            if (guard && guard->m_inputs.onFailure)
                guard->m_inputs.onFailure(std::current_exception());
        }
    };
    run(self(), std::move(task));
}

void WatermarkLibraryPanelState::openBulkAdd()
{
    if (m_inputs.onOpenBulkAdd)
        m_inputs.onOpenBulkAdd();
}

void WatermarkLibraryPanelState::rebuildPathAsFirstParentChain()
{
    // The path must not be empty. Its last entry stays and everything before it is replaced: with
    // [X, C], where C's first parent is B and B's is A, the result is [A, B, C].
    QStringList chain{path.last()};
    QSet<QString> seen{path.last()};
    while (const std::optional<QString> parent = index().firstParent(chain.first())) {
        // A parent already in the chain means a cycle, so the climb stops there and no column
        // appears twice.
        if (seen.contains(*parent))
            break;
        seen.insert(*parent);
        chain.prepend(*parent);
    }
    path = chain;
}

void WatermarkLibraryPanelState::libraryPanelChanged()
{
    // The caches go first, because the steps below look things up in the library as it is after
    // the edit.
    invalidateColumns();
    path.removeIf([&](const QString& entry) {
        return entry != data::kAllContactsColumn && !library().groups.contains(entry);
    });
    // Removing entries can leave neighbours that are not parent and child. If B is deleted from
    // [A, B, C] and C has no other parent, [A, C] becomes [C].
    if (!path.isEmpty() && path.last() != data::kAllContactsColumn)
        rebuildPathAsFirstParentChain();
    focusedColumn = path.isEmpty() ? LibraryColumn() : LibraryColumn(path.last());
    pruneSelection();
    // By now path, focus and selection agree with the library, so views can read all of them while
    // handling the signal. The screen hears of the change afterwards.
    notify(columnsChanged | selectionChanged);
    if (m_inputs.onLibraryChanged)
        m_inputs.onLibraryChanged();
    reportTargetGroup();
}

} // namespace dorvalink::workspace

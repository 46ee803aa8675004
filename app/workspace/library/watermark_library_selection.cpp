// The library panel's selection: pointer, arrow keys, the key handler and the marquee.

#include "workspace/library/watermark_library_panel_state.h"

#include <QKeyEvent>
#include <QTimer>

#include <algorithm>

namespace dorvalink::workspace {

// Turns row choices, arrow keys and marquee results into a selection held in one column,
// activeColumn, and into path, the chain of columns open to the right of the root. Arrow keys work
// out a target row and mostly hand it to selectLibraryItem, which updates anchor, selection and
// path together. The marquee writes the selection itself, from a base that beginMarquee must have
// stored first. anchorIndex is the fixed end of a Shift range, cursorItem the row the next Up or
// Down starts from, and focusedColumn the column that select-all fills.
void WatermarkLibraryPanelState::selectLibraryItem(const data::LibraryItemRef& item, const LibraryColumn& column,
                                                   int columnIndex, LibraryModifiers modifiers)
{
    panelFocus.requestFocus();
    isAllEntryHighlighted = false;
    const QList<data::LibraryItemRef>& items = columnItems(column);
    const qsizetype index = indexInColumn(column, item);
    cursorItem = item;

    // A selection never spans two columns here: a change of column drops the old rows, and also
    // the anchor, whose index counts rows of the old column.
    if (activeColumn != column) {
        setSelection({});
        anchorIndex.reset();
    }
    activeColumn = column;
    if (modifiers.shift && anchorIndex && !items.isEmpty()) {
        // Both ends are clamped: an anchor left from a longer column, or a row that is no longer listed,
        // never reaches outside the column.
        const int last = int(items.size()) - 1;
        const int anchor = std::clamp(*anchorIndex, 0, last);
        const int target = std::clamp(int(index), 0, last);
        // The clamped anchor is stored back and stays put while the range changes. With the anchor
        // at 2, a Shift choice of row 5 gives rows 2 to 5, and a following one of row 3 gives rows
        // 2 to 3.
        anchorIndex = anchor;
        QList<data::LibraryItemRef> next = modifiers.commandOrControl ? selection : QList<data::LibraryItemRef>{};
        for (int i = std::min(anchor, target); i <= std::max(anchor, target); ++i)
            next.append(items.at(i));
        setSelection(std::move(next));
    } else {
        if (modifiers.commandOrControl) {
            QList<data::LibraryItemRef> next = selection;
            if (selectionContains(item))
                next.removeAll(item);
            else
                next.append(item);
            setSelection(std::move(next));
        } else if (!selectionContains(item)) {
            // A plain choice of a row that is already selected keeps the whole selection, so
            // callers that want that row alone must clear the selection first.
            setSelection({item});
        }
        anchorIndex = int(index);
    }
    focusedColumn = column;
    if (!modifiers.shift && !modifiers.commandOrControl) {
        // path entry i is the column at position i + 1, since the root has no entry. Choosing
        // group G in column 1 with path [A, B, C] keeps [A] and appends G, which closes B and C.
        // Choices with a modifier leave the open columns alone.
        path = path.mid(0, std::max(columnIndex, 0));
        if (item.isGroup) {
            path.append(item.id);
            focusedColumn = item.id;
        }
    }
    notify(columnsChanged | selectionChanged);

    if (!item.isGroup && m_inputs.onShowContact) {
        if (const data::WatermarkContact* contact = findContact(item.id))
            m_inputs.onShowContact(*contact, false);
    }
    reportTargetGroup();
}

void WatermarkLibraryPanelState::showAllWatermarksEntry()
{
    path = {data::kAllContactsColumn};
    focusedColumn = data::kAllContactsColumn;
    // The entry belongs to the root column, which an empty activeColumn stands for, while
    // focusedColumn points at the column it opens, so select-all takes the contacts listed there.
    activeColumn.reset();
    isAllEntryHighlighted = true;
    setSelection({});
    notify(columnsChanged | selectionChanged);
    if (m_inputs.onTargetGroupChanged)
        m_inputs.onTargetGroupChanged(std::nullopt);
}

void WatermarkLibraryPanelState::tapAllEntry()
{
    panelFocus.requestFocus();
    showAllWatermarksEntry();
}

void WatermarkLibraryPanelState::tapColumnBackground(const LibraryColumn& column)
{
    // While a row's text is being edited, a tap on the background changes neither focus nor
    // selection.
    if (isTextEditOpen())
        return;
    panelFocus.requestFocus();
    focusedColumn = column;
    activeColumn = column;
    setSelection({});
    notify(selectionChanged);
}

void WatermarkLibraryPanelState::moveLibrarySelection(int key, bool shift)
{
    const QList<LibraryColumn> shown = columns();
    LibraryColumn column = activeColumn;
    // An activeColumn that is no longer shown falls back to the root at position 0, so the
    // shown.at(position - 1) below is reached with a valid position.
    int position = int(shown.indexOf(column));
    if (position < 0) {
        column.reset();
        position = 0;
    }
    const QList<data::LibraryItemRef>& items = columnItems(column);

    if (key == Qt::Key_Left) {
        if (position == 0)
            return;
        // Left from the contacts column goes back to the highlighted entry in the root. path is
        // not touched, so that column stays open and Right can enter it again.
        if (column == data::kAllContactsColumn) {
            setSelection({});
            activeColumn.reset();
            isAllEntryHighlighted = true;
            notify(selectionChanged);
            return;
        }
        const LibraryColumn parent = shown.at(position - 1);
        // A column's id is also the id of the group that opened it, so stepping left selects that
        // group in the parent column. If the parent doesn't list it, the selection stays as it is.
        const data::LibraryItemRef group = data::LibraryItemRef::group(*column);
        if (indexInColumn(parent, group) < 0) {
            ensureSelectionVisible();
            return;
        }
        setSelection({});
        selectLibraryItem(group, parent, position - 1, {});
        ensureSelectionVisible();
        return;
    }

    if (key == Qt::Key_Right) {
        if (isAllEntryHighlighted && !column) {
            const QList<data::LibraryItemRef>& all = columnItems(data::kAllContactsColumn);
            if (!all.isEmpty())
                selectLibraryItem(all.first(), data::kAllContactsColumn, 1, {});
            ensureSelectionVisible();
            return;
        }
        if (selection.size() != 1 || !selection.first().isGroup)
            return;
        // The id is copied because the selection it comes from is emptied before the group's
        // column is used.
        const QString group = selection.first().id;
        const QList<data::LibraryItemRef>& children = columnItems(group);
        if (children.isEmpty())
            return;
        // The group's column stands right of this one (a group chosen with Command or Control is not open).
        if (path.size() <= position || path.at(position) != group) {
            path = path.mid(0, position);
            path.append(group);
        }
        const data::LibraryItemRef first = children.first();
        setSelection({});
        selectLibraryItem(first, group, position + 1, {});
        ensureSelectionVisible();
        return;
    }

    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return;
    if (items.isEmpty())
        return;
    // The entry for all watermarks stands above the first root row, so Up from that row, or from
    // the entry itself, ends there instead of clamping to row 0.
    if (!column && key == Qt::Key_Up
        && (isAllEntryHighlighted || (selection.size() == 1 && selection.first() == items.first()))) {
        showAllWatermarksEntry();
        return;
    }
    std::optional<data::LibraryItemRef> start = cursorItem;
    if (!start && !selection.isEmpty())
        start = selection.last();
    if (!start)
        start = items.first();
    const int from = int(indexInColumn(column, *start));
    const int last = int(items.size()) - 1;
    const int step = key == Qt::Key_Down ? 1 : -1;
    // Nothing selected means row 0, whichever key was pressed. Otherwise the step stops at the
    // ends: Down from row 4 of 5 gives clamp(5, 0, 4) = 4. A start row missing from this column
    // has index -1, which also leads to row 0.
    const int target = selection.isEmpty() ? 0 : std::clamp(from + step, 0, last);
    // Without this, moving from one row of a multiple selection to another would keep them all,
    // because selectLibraryItem leaves an already selected row's selection alone. With Shift the
    // selection stays for the range to replace.
    if (!shift)
        setSelection({});
    selectLibraryItem(items.at(target), column, position, {shift, false});
    ensureSelectionVisible();
}

// Returns true when the key is consumed, which includes arrow keys that found nowhere to go. Enter
// is split by the single selected item: a group opens its rename, a contact its text edit.
bool WatermarkLibraryPanelState::handleLibraryKey(const QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress || !panelFocus.hasFocus())
        return false;
    const int key = event.key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Qt reports Command as ControlModifier and Control as MetaModifier on macOS by default, so
    // testing both accepts either key there.
    const bool commandOrControl = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    // A held Enter is swallowed before any branch, so its repeats can't start an edit again.
    if (enter && event.isAutoRepeat())
        return true;
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right) {
        moveLibrarySelection(key, modifiers & Qt::ShiftModifier);
        return true;
    }
    if (enter && selection.size() == 1 && selection.first().isGroup) {
        renameSelectedGroup();
        return true;
    }
    if (commandOrControl && key == Qt::Key_C) {
        copyLibraryItems();
        return true;
    }
    if (commandOrControl && key == Qt::Key_V) {
        runDetached(pasteLibraryItems());
        return true;
    }
    if (commandOrControl && key == Qt::Key_A) {
        // focusedColumn can be right of activeColumn: after a plain choice of a group it is that
        // group's column, so select-all takes the group's contents, not its siblings.
        activeColumn = focusedColumn;
        setSelection(columnItems(focusedColumn));
        notify(selectionChanged);
        return true;
    }
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        runDetached(removeSelectedLibraryItems());
        return true;
    }
    if (enter && selection.size() == 1 && !selection.first().isGroup) {
        if (const data::WatermarkContact* contact = findContact(selection.first().id)) {
            startContactTextEdit(*contact, activeColumn);
            return true;
        }
    }
    return false;
}

void WatermarkLibraryPanelState::ensureSelectionVisible()
{
    // With several rows selected there is no single row to reveal, so extending a range with Shift
    // requests no scrolling once it holds two rows.
    if (selection.size() == 1)
        Q_EMIT revealRowRequested(activeColumn, selection.first());
}

QSet<data::LibraryItemRef> WatermarkLibraryPanelState::marqueeBaseSelection(const LibraryColumn& column) const
{
    if (column != activeColumn)
        return {};
    return m_selectionKeys;
}

void WatermarkLibraryPanelState::beginMarquee(const LibraryColumn& column, bool toggle)
{
    // The base is kept as a list because applyMarqueeResult needs its order, which the set from
    // marqueeBaseSelection can't give. A marquee in another column starts from an empty base.
    m_marqueeBase = column == activeColumn ? selection : QList<data::LibraryItemRef>{};
    m_marqueeToggles = toggle;
}

// result is the complete new selection, not a difference. The stored base isn't changed, so the
// method can run repeatedly during one marquee.
void WatermarkLibraryPanelState::applyMarqueeResult(const LibraryColumn& column,
                                                    const QSet<data::LibraryItemRef>& result)
{
    const QSet<data::LibraryItemRef> base(m_marqueeBase.cbegin(), m_marqueeBase.cend());
    QList<data::LibraryItemRef> ordered;
    QList<data::LibraryItemRef> hits;
    if (result == base) {
        ordered = m_marqueeBase; // Escape put the earlier selection back, in its order
    } else {
        // When toggling, surviving base rows keep their order and new ones follow in column order:
        // base [D, A] with result {A, B, C, D} gives [D, A, B, C]. Without toggling the same
        // result gives [A, B, C, D].
        if (m_marqueeToggles) {
            for (const data::LibraryItemRef& item : std::as_const(m_marqueeBase)) {
                if (result.contains(item))
                    ordered.append(item);
            }
        }
        for (const data::LibraryItemRef& item : result) {
            if (!m_marqueeToggles || !base.contains(item))
                hits.append(item);
        }
        // QSet iterates in no defined order, so the hits are sorted by row; the last one becomes
        // the anchor below.
        std::sort(hits.begin(), hits.end(), [&](const data::LibraryItemRef& a, const data::LibraryItemRef& b) {
            return indexInColumn(column, a) < indexInColumn(column, b);
        });
        ordered.append(hits);
    }
    panelFocus.requestFocus();
    activeColumn = column;
    focusedColumn = column;
    isAllEntryHighlighted = false;
    setSelection(std::move(ordered));
    if (!selection.isEmpty())
        anchorIndex = int(indexInColumn(column, selection.last()));
    notify(selectionChanged);
    reportTargetGroup();
}

} // namespace dorvalink::workspace

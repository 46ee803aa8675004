// What each column of the library panel lists, in which order and how wide it is.

#include "workspace/library/watermark_library_panel_state.h"

#include "data/library_operations.h"
#include "localization/korean_translation.h"

#include <algorithm>

namespace dorvalink::workspace {

namespace {

constexpr double kColumnPadding = 58;
constexpr double kMinimumColumnWidth = 140;

const QString kRootColumnTitle = QStringLiteral("그룹");
const QString kAllContactsColumnTitle = QStringLiteral("전체 워터마크");

} // namespace

// The root column, which has no value, reads as `null`; the others read as their own id.
QString libraryColumnKeyText(const LibraryColumn& column)
{
    return column ? *column : QStringLiteral("null");
}

// Contains the column as well as the item, because one entry can be listed in several columns and
// each of its rows needs a key of its own.
QString libraryRowKey(const LibraryColumn& column, const data::LibraryItemRef& item)
{
    return libraryColumnKeyText(column) + QLatin1Char('/') + data::libraryItemKey(item);
}

WatermarkLibraryPanelState::WatermarkLibraryPanelState(WatermarkLibraryPanelInputs inputs,
                                                       WatermarkLibraryPanelServices services, QObject* parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_services(std::move(services))
{
    Q_ASSERT(m_inputs.library != nullptr);
    // Remembered so that the first syncWithLibrary has something to compare with and stays quiet
    // if nothing has changed since construction.
    m_builtFrom = library();
    connect(&textEditFocus, &FocusNodeModel::focusChanged, this, &WatermarkLibraryPanelState::onTextEditFocusChanged);
    connect(&textEditController, &TextFieldModel::changed, this, &WatermarkLibraryPanelState::onTextEditTextChanged);
    connect(&renameFocus, &FocusNodeModel::focusChanged, this, &WatermarkLibraryPanelState::onRenameFocusChanged);
    connect(&renameController, &TextFieldModel::changed, this, &WatermarkLibraryPanelState::onRenameTextChanged);
}

WatermarkLibraryPanelState::~WatermarkLibraryPanelState() = default;

QList<LibraryColumn> WatermarkLibraryPanelState::columns() const
{
    // The root column is always first, followed by one column per entry of the path: a path of two
    // groups gives three columns.
    QList<LibraryColumn> all{std::nullopt};
    for (const QString& entry : path)
        all.append(entry);
    return all;
}

// Built at the first request after an invalidation and then reused. The reference, and contacts
// found through it, must not be held across invalidateColumns, which destroys the index.
const data::LibraryIndex& WatermarkLibraryPanelState::index() const
{
    if (!m_index)
        m_index.emplace(library());
    return *m_index;
}

// Index, rows, positions and widths all derive from one state of the library, so they are dropped
// together; keeping one would mix old rows with new data. Each is filled again when it is next
// asked for.
void WatermarkLibraryPanelState::invalidateColumns()
{
    m_builtFrom = library();
    m_index.reset();
    m_columnItems.clear();
    m_columnPositions.clear();
    m_columnWidths.clear();
}

void WatermarkLibraryPanelState::syncWithLibrary()
{
    // The screen rebuilds after every change of its state, most of which leave the library alone (a copy
    // shares the library's data until either changes, so an unchanged library compares at once).
    if (m_builtFrom == library())
        return;
    // The order matters: pruning looks items up in the index and the positions, which have to come
    // from the new library by then, and listeners are told last, when columns and selection agree.
    invalidateColumns();
    pruneSelection();
    notify(columnsChanged | selectionChanged);
}

void WatermarkLibraryPanelState::retranslateColumns()
{
    // Only the widths depend on the language, through a translated title and the measured font;
    // rows and positions stay cached.
    m_columnWidths.clear();
    notify(columnsChanged);
}

const data::WatermarkContact* WatermarkLibraryPanelState::findContact(const QString& id) const
{
    return index().contact(id);
}

bool WatermarkLibraryPanelState::itemExists(const data::LibraryItemRef& item) const
{
    return item.isGroup ? library().groups.contains(item.id) : findContact(item.id) != nullptr;
}

QList<data::LibraryItemRef> WatermarkLibraryPanelState::computeColumnItems(const LibraryColumn& column) const
{
    QList<data::LibraryItemRef> items;
    if (!column) {
        for (const data::ContactGroup& group : data::rootGroups(library()))
            items.append(data::LibraryItemRef::group(group.id));
        return items;
    }
    if (*column == data::kAllContactsColumn) {
        items.reserve(library().contacts.size());
        for (const data::WatermarkContact& contact : library().contacts)
            items.append(data::LibraryItemRef::contact(contact.id));
        return items;
    }
    // A column whose group no longer exists is simply empty.
    const data::ContactGroup* group = library().groups.find(*column);
    if (group == nullptr)
        return items;
    // Subgroups come before entries, each in the group's own order. Ids that no longer lead to a
    // group or a contact are skipped, so they leave no blank rows.
    for (const QString& child : group->children.values()) {
        if (library().groups.contains(child))
            items.append(data::LibraryItemRef::group(child));
    }
    for (const QString& member : group->contacts.values()) {
        if (findContact(member) != nullptr)
            items.append(data::LibraryItemRef::contact(member));
    }
    return items;
}

// Computed at the first request for a column and then shared by the position and width lookups.
// The reference must not be kept across invalidateColumns.
const QList<data::LibraryItemRef>& WatermarkLibraryPanelState::columnItems(const LibraryColumn& column) const
{
    auto found = m_columnItems.find(column);
    if (found == m_columnItems.end())
        found = m_columnItems.emplace(column, computeColumnItems(column)).first;
    return found->second;
}

// Keeps a hash per column, so that checking a large selection doesn't search the whole list for
// each item. Gives -1 for an item the column doesn't list.
qsizetype WatermarkLibraryPanelState::indexInColumn(const LibraryColumn& column, const data::LibraryItemRef& item) const
{
    auto found = m_columnPositions.find(column);
    if (found == m_columnPositions.end()) {
        const QList<data::LibraryItemRef>& items = columnItems(column);
        QHash<data::LibraryItemRef, qsizetype> positions;
        positions.reserve(items.size());
        // An item listed twice keeps its first position: A, B, A gives A 0 and B 1.
        for (qsizetype i = 0; i < items.size(); ++i)
            if (!positions.contains(items.at(i)))
                positions.insert(items.at(i), i);
        found = m_columnPositions.emplace(column, std::move(positions)).first;
    }
    return found->second.value(item, -1);
}

// The two fixed titles come back untranslated, and a group that no longer exists gives an empty
// title.
QString WatermarkLibraryPanelState::columnTitle(const LibraryColumn& column) const
{
    if (!column)
        return kRootColumnTitle;
    if (*column == data::kAllContactsColumn)
        return kAllContactsColumnTitle;
    const data::ContactGroup* group = library().groups.find(*column);
    return group ? group->name : QString();
}

QString WatermarkLibraryPanelState::rowLabel(const data::LibraryItemRef& item) const
{
    if (item.isGroup) {
        const data::ContactGroup* group = library().groups.find(item.id);
        return group ? group->name : QString();
    }
    const data::WatermarkContact* contact = findContact(item.id);
    return contact ? contact->watermarkText : QString();
}

double WatermarkLibraryPanelState::columnWidth(const LibraryColumn& column) const
{
    if (const auto cached = m_columnWidths.find(column); cached != m_columnWidths.end())
        return cached->second;
    double widest = 0;
    const auto measure = [&](const QString& text) {
        // Lines are measured one by one, since a text of several lines needs only the room of its
        // longest. Without a measuring service each counts as 0 and the column gets the minimum
        // width.
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, m_services.measureLine ? m_services.measureLine(line) : 0.0);
    };
    // The root column measures the translated title of the all-contacts column in place of its
    // own.
    if (!column)
        measure(shell::translateForState(kAllContactsColumnTitle));
    else if (*column != data::kAllContactsColumn)
        measure(columnTitle(column));
    for (const data::LibraryItemRef& item : columnItems(column))
        measure(rowLabel(item));
    // A widest line of 120 gives 178; one of 60 gives 118, which is raised to 140.
    const double width = std::max(widest + kColumnPadding, kMinimumColumnWidth);
    m_columnWidths.emplace(column, width);
    return width;
}

bool WatermarkLibraryPanelState::isRowSelected(const LibraryColumn& column, const data::LibraryItemRef& item) const
{
    // An item listed in several open columns is highlighted only in the active one.
    return activeColumn == column && selectionContains(item);
}

bool WatermarkLibraryPanelState::isRowInEdit(const LibraryColumn& column, const data::LibraryItemRef& item) const
{
    if (item.isGroup)
        return renamingGroupId == item.id && renamingColumn == column;
    return editingContactId == item.id && editingColumn == column;
}

// Gives none for the root column and for a focused id that the library holds no group for.
std::optional<QString> WatermarkLibraryPanelState::targetGroupId() const
{
    if (focusedColumn && library().groups.contains(*focusedColumn))
        return focusedColumn;
    return std::nullopt;
}

void WatermarkLibraryPanelState::setSelection(QList<data::LibraryItemRef> items)
{
    m_selectionKeys.clear();
    m_selectionKeys.reserve(items.size());
    // The key set and the list are rebuilt together so that both hold the same items. An insert
    // that doesn't grow the set marks a repeat: A, B, A becomes A, B.
    items.removeIf([&](const data::LibraryItemRef& item) {
        const qsizetype before = m_selectionKeys.size();
        m_selectionKeys.insert(item);
        return m_selectionKeys.size() == before; // a repeat keeps its first place
    });
    selection = std::move(items);
}

void WatermarkLibraryPanelState::pruneSelection()
{
    QList<data::LibraryItemRef> kept;
    kept.reserve(selection.size());
    for (const data::LibraryItemRef& item : std::as_const(selection)) {
        // Existing is not enough: an entry taken out of the active group but still in the library
        // also leaves the selection.
        if (itemExists(item) && indexInColumn(activeColumn, item) >= 0)
            kept.append(item);
    }
    // Filtering only removes, so equal sizes mean that nothing was dropped and the selection can
    // stay as it is.
    if (kept.size() != selection.size())
        setSelection(std::move(kept));
}

// Reports the current target each time it is called, without comparing it to the last one; the
// callback is optional.
void WatermarkLibraryPanelState::reportTargetGroup()
{
    if (m_inputs.onTargetGroupChanged)
        m_inputs.onTargetGroupChanged(targetGroupId());
}

} // namespace dorvalink::workspace

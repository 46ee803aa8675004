#pragma once

// The library panel's state, without any display: a column browser over the screen's live library. The
// root column lists the groups at the root; right of it stand the column of all watermark texts or the chain
// of opened groups (`path`). One selection of rows of one column; keys, marquee results, drags and drops,
// the context menu, the group and clipboard operations and the two inline editors (a row's text, a group's
// name) all act here. Everything the panel needs from outside comes in as a function (the screen's
// operations, the dialogs, the clipboard, text measuring), so the rules are tested with fakes.
//
// The operations are spread over files by concern: watermark_library_columns.cpp (what each column lists,
// widths, labels), watermark_library_selection.cpp (pointer, keys, marquee), watermark_library_edits.cpp
// (drops, menu, group and clipboard operations), watermark_library_text_edits.cpp (the inline editors).

#include "data/contact_library.h"
#include "data/library_drag_payload.h"
#include "data/library_index.h"
#include "data/library_item_ref.h"
#include "workspace/models/focus_node_model.h"
#include "workspace/models/text_field_model.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <map>
#include <optional>

class QKeyEvent;

namespace dorvalink::workspace {

// A column of the panel: none is the root column, data::kAllContactsColumn the column of all watermark
// texts, anything else a group's column.
using LibraryColumn = std::optional<QString>;

// The column's id as the automation keys write it: "null" for the root column.
QString libraryColumnKeyText(const LibraryColumn& column);
// The automation key of a row: column key text, "/", the item's key.
QString libraryRowKey(const LibraryColumn& column, const data::LibraryItemRef& item);

// The modifiers a pointer or key event carried. Command or Control: either one (Control on Linux).
struct LibraryModifiers {
    bool shift = false;
    bool commandOrControl = false;
};

// One entry of the context menu; `label` is a Korean source text (shown translated). A divider has no value.
struct LibraryMenuEntry {
    QString value;
    QString label;
    bool enabled = false;

    bool isDivider() const { return value.isEmpty(); }
    bool operator==(const LibraryMenuEntry&) const = default;
};

// A group the group dialog offers: its id and its path label ("A / B / C").
struct LibraryGroupChoice {
    QString id;
    QString label;
    bool operator==(const LibraryGroupChoice&) const = default;
};

// A change made to the library in place.
using LibraryEdit = std::function<void(data::ContactLibrary& library)>;

// What the screen gives the panel. `library` is the screen's live library: the panel changes it through
// `editLibrary` and reports each change through `onLibraryChanged`.
struct WatermarkLibraryPanelInputs {
    const data::ContactLibrary* library = nullptr;
    std::function<void(const LibraryEdit& edit)> editLibrary;
    std::function<void()> onLibraryChanged;
    std::function<void(const data::WatermarkContact& contact, bool keepTaskSelection)> onShowContact;
    std::function<void(const data::LibraryDragPayload& payload)> onAddToTask;
    std::function<void()> onOpenBulkAdd;
    // Adds a typed text in a column (the group's id, or none in the all-watermarks column); true when added.
    std::function<bool(const std::optional<QString>& groupId, const QString& text)> onAddText;
    // Replaces an entry's watermark text; true when replaced.
    std::function<bool(const data::WatermarkContact& contact, const QString& text)> onUpdateText;
    std::function<void(const std::optional<QString>& groupId)> onTargetGroupChanged;
    // The screen's read-only gate: false (after telling the user) when edits can no longer be saved.
    std::function<bool()> ensureWritable = [] { return true; };
    // A failure of an operation that nobody waits for (a menu entry, a removal started by a key).
    std::function<void(std::exception_ptr error)> onFailure;
};

// What the panel asks of the display and the system.
struct WatermarkLibraryPanelServices {
    // The width of one line of text at the rows' 13 px in the UI font.
    std::function<double(const QString& line)> measureLine;
    // The yes-or-no question; title and message arrive in the UI language.
    std::function<QCoro::Task<bool>(QString title, QString message)> confirm;
    // The group dialog: the id chosen, none when closed without a choice.
    std::function<QCoro::Task<std::optional<QString>>(QList<LibraryGroupChoice> choices)> chooseGroup;
    // A popup menu at a global position: the value chosen, none when dismissed.
    std::function<QCoro::Task<std::optional<QString>>(QPoint globalPosition, QList<LibraryMenuEntry> entries)>
        popupMenu;
    std::function<void(const QList<data::LibraryItemRef>& items)> writeClipboard;
    std::function<QCoro::Task<std::optional<QString>>()> readClipboardText;
};

class WatermarkLibraryPanelState : public QObject {
    Q_OBJECT

public:
    // What a change touched, so each view redraws only its part.
    enum Change {
        columnsChanged = 0x1, // the columns shown, their rows or widths
        selectionChanged = 0x2, // selection, highlight, focused column
        editsChanged = 0x4, // an inline editor opened, closed or shows another error
    };

    WatermarkLibraryPanelState(WatermarkLibraryPanelInputs inputs, WatermarkLibraryPanelServices services,
                               QObject* parent = nullptr);
    ~WatermarkLibraryPanelState() override;

    const data::ContactLibrary& library() const { return *m_inputs.library; }

    // ---- Columns (watermark_library_columns.cpp) -----------------------------------------------------------

    // The root column, then one column per entry of `path`.
    QList<LibraryColumn> columns() const;
    const QList<data::LibraryItemRef>& columnItems(const LibraryColumn& column) const;
    // Position of the item among the column's items; -1 when absent.
    qsizetype indexInColumn(const LibraryColumn& column, const data::LibraryItemRef& item) const;
    double columnWidth(const LibraryColumn& column) const;
    // The column's title as a Korean source text for the root and all-watermarks columns, else the name.
    QString columnTitle(const LibraryColumn& column) const;
    QString rowLabel(const data::LibraryItemRef& item) const;
    const data::WatermarkContact* findContact(const QString& id) const;
    bool itemExists(const data::LibraryItemRef& item) const;
    bool isRowSelected(const LibraryColumn& column, const data::LibraryItemRef& item) const;
    // The row shows an inline editor: its entry's text edit or its group's name edit began in this column.
    bool isRowInEdit(const LibraryColumn& column, const data::LibraryItemRef& item) const;
    // The focused column when it names an existing group.
    std::optional<QString> targetGroupId() const;
    // The screen rebuilt the panel: when the library changed meanwhile (an edit outside the panel), the
    // lookups start afresh and the selection keeps only rows of the active column.
    void syncWithLibrary();
    // The UI language changed: the widths measured for the former wording go and the columns show again.
    void retranslateColumns();

    // ---- Selection, keys and marquee (watermark_library_selection.cpp) ------------------------------------

    void selectLibraryItem(const data::LibraryItemRef& item, const LibraryColumn& column, int columnIndex,
                           LibraryModifiers modifiers);
    void tapAllEntry();
    // A tap on a place of a column that no row or control takes.
    void tapColumnBackground(const LibraryColumn& column);
    // Arrow keys; `shift` extends the range.
    void moveLibrarySelection(int key, bool shift);
    // The panel's key handler: true when the key was used. Acts only while the panel itself has the focus.
    bool handleLibraryKey(const QKeyEvent& event);
    // Asks the view to bring the single selected row into view.
    void ensureSelectionVisible();
    // A marquee started in the column; `toggle` when Command or Control was held.
    void beginMarquee(const LibraryColumn& column, bool toggle);
    // A new result of the column's marquee.
    void applyMarqueeResult(const LibraryColumn& column, const QSet<data::LibraryItemRef>& result);
    // The selection the column's marquee starts from.
    QSet<data::LibraryItemRef> marqueeBaseSelection(const LibraryColumn& column) const;

    // ---- Drag and drop, menu, group and clipboard operations (watermark_library_edits.cpp) -----------------

    // What dragging the row carries: the whole selection when the row is selected, else the row.
    data::LibraryDragPayload dragPayloadForRow(const data::LibraryItemRef& item, const LibraryColumn& column) const;
    // The drag card's text (Korean source text for several items).
    QString dragCardText(const data::LibraryDragPayload& payload) const;
    bool acceptsDropOnGroupRow(const data::LibraryDragPayload& payload, const QString& groupId) const;
    bool acceptsDropOnColumn(const data::LibraryDragPayload& payload, const LibraryColumn& column) const;
    // Moves (or with `copy` copies) the payload's items into a group, or to the root for none.
    void dropLibraryItems(const data::LibraryDragPayload& payload, const LibraryColumn& target, bool copy);
    // A double click on a row adds the selection (or the row) to the task.
    void addRowToTask(const data::LibraryItemRef& item, const LibraryColumn& column);
    // The secondary button on a row or on a column's empty area; opens the menu and waits for it.
    QCoro::Task<void> rightClickRow(data::LibraryItemRef item, LibraryColumn column, int columnIndex,
                                    LibraryModifiers modifiers, QPoint globalPosition);
    QCoro::Task<void> rightClickColumn(LibraryColumn column, QPoint globalPosition);
    QList<LibraryMenuEntry> contextMenuEntries() const;
    QCoro::Task<void> showLibraryContextMenu(QPoint globalPosition);
    QCoro::Task<void> runMenuEntry(QString value);
    QCoro::Task<void> removeSelectedLibraryItems();
    // The remove button of an entry's row: that row alone is selected, then removed as above.
    QCoro::Task<void> removeRow(data::LibraryItemRef item, LibraryColumn column);
    void createLibraryGroup();
    void renameSelectedGroup();
    QCoro::Task<void> chooseGroupForSelection();
    void assignItemsToGroup(const QList<data::LibraryItemRef>& items, const QString& groupId);
    void copyLibraryItems();
    QCoro::Task<void> pasteLibraryItems();
    QString groupPathLabel(const QString& groupId) const;
    // Runs an operation that nobody waits for; its failure goes to the screen.
    void runDetached(QCoro::Task<void> task);
    // The add box of a column: true when the text was added.
    bool addTextInColumn(const LibraryColumn& column, const QString& text);
    void openBulkAdd();
    // The clean-up that ends every panel edit.
    void libraryPanelChanged();

    // ---- Inline editors (watermark_library_text_edits.cpp) -------------------------------------------------

    void startContactTextEdit(const data::WatermarkContact& contact, const LibraryColumn& column);
    void commitContactTextEdit(bool refocusPanel = true);
    void endContactTextEdit(bool refocusPanel = true);
    void startGroupRename(const QString& groupId, const LibraryColumn& column, bool startEmpty = false);
    void commitGroupRename(bool refocusPanel = true, bool cancel = false);
    // The name new groups get, in the app's language.
    static QString defaultGroupName();
    // Commits whatever inline edit is open; false while one stays open.
    bool flushLibraryPanelEdits();
    bool isTextEditOpen() const { return editingContactId.has_value(); }
    bool isRenameOpen() const { return renamingGroupId.has_value(); }

Q_SIGNALS:
    void changed(int changes);
    // Asks the view to scroll the row into view (a short animation).
    void revealRowRequested(const dorvalink::workspace::LibraryColumn& column,
                            const dorvalink::data::LibraryItemRef& item);
    // Asks the view to select the whole text of the group name editor.
    void renameTextSelectionRequested();

public:
    // ---- Fields: the views read them; only the operations above write them ----------------------------------

    QList<QString> path{data::kAllContactsColumn};
    QList<data::LibraryItemRef> selection; // in selection order, all of `activeColumn`
    LibraryColumn activeColumn;
    LibraryColumn focusedColumn = data::kAllContactsColumn;
    std::optional<int> anchorIndex;
    std::optional<data::LibraryItemRef> cursorItem;
    bool isAllEntryHighlighted = true;

    FocusNodeModel panelFocus;

    std::optional<QString> editingContactId;
    LibraryColumn editingColumn;
    TextFieldModel textEditController;
    FocusNodeModel textEditFocus;
    std::optional<QString> textEditError; // Korean source text
    bool textEditHadFocus = false;
    bool textEditCommitPending = false;

    std::optional<QString> renamingGroupId;
    LibraryColumn renamingColumn;
    TextFieldModel renameController;
    FocusNodeModel renameFocus;
    bool renameCommitPending = false;

private:
    QPointer<WatermarkLibraryPanelState> self() { return QPointer<WatermarkLibraryPanelState>(this); }
    void notify(int changes) { Q_EMIT changed(changes); }
    void editLibrary(const LibraryEdit& edit) { m_inputs.editLibrary(edit); }
    // The library changed: every cached column and lookup starts afresh.
    void invalidateColumns();
    const data::LibraryIndex& index() const;
    QList<data::LibraryItemRef> computeColumnItems(const LibraryColumn& column) const;
    bool selectionContains(const data::LibraryItemRef& item) const { return m_selectionKeys.contains(item); }
    void setSelection(QList<data::LibraryItemRef> items);
    void pruneSelection();
    void reportTargetGroup();
    void showAllWatermarksEntry();
    void rebuildPathAsFirstParentChain();
    void runAfterNextFrame(std::function<void()> action);
    // Edit listeners
    void onTextEditFocusChanged(bool hasFocus);
    void onTextEditTextChanged();
    void onRenameFocusChanged(bool hasFocus);
    void onRenameTextChanged();
    void scheduleTextEditCommitCheck();
    void runTextEditCommitCheck();

    WatermarkLibraryPanelInputs m_inputs;
    WatermarkLibraryPanelServices m_services;
    QSet<data::LibraryItemRef> m_selectionKeys;
    // The library as the cached columns and lookups saw it.
    data::ContactLibrary m_builtFrom;
    mutable std::optional<data::LibraryIndex> m_index;
    mutable std::map<LibraryColumn, QList<data::LibraryItemRef>> m_columnItems;
    mutable std::map<LibraryColumn, QHash<data::LibraryItemRef, qsizetype>> m_columnPositions;
    mutable std::map<LibraryColumn, double> m_columnWidths;
    // The marquee running in a column: the selection it started from, in order, and whether it toggles.
    QList<data::LibraryItemRef> m_marqueeBase;
    bool m_marqueeToggles = false;
    // The group whose name field last took the focus.
    std::optional<QString> m_renameFocusedGroup;
};

} // namespace dorvalink::workspace

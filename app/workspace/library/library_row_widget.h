#pragma once

// One row of a library column, recycled for whichever item scrolls into its place: an entry's row (the
// whole watermark text in an outlined box, with a remove button on hover) or a group's row (icon, name on one
// line and a chevron). While its item is in inline edit in this column, the label gives way to the editor.
// The row turns pointer input into the panel state's operations; drags go through the place it sits in.

#include "data/library_item_ref.h"
#include "workspace/library/library_drag_host.h"
#include "workspace/library/watermark_library_panel_state.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace dorvalink::shell {
class AppIcon;
class GrowingTextEdit;
class RemovableChip;
} // namespace dorvalink::shell

namespace dorvalink::workspace {

class LibraryRowBox;

// Where a row sits: the panel's state, the column it lists and that column's place, and the drag a row
// starts. The column list is the one place.
class LibraryRowPlace {
public:
    virtual ~LibraryRowPlace() = default;
    virtual WatermarkLibraryPanelState& state() const = 0;
    virtual const LibraryColumn& column() const = 0;
    virtual int columnIndex() const = 0;
    virtual LibraryDragHost& dragHost() const = 0;
};

// A row filled with the selection colour draws its label and icons in the colour meant for that fill;
// unfilled, they take their own colours again.
void showInkOfSelectionFill(QLabel* label, const QList<shell::AppIcon*>& icons, bool filled);

class LibraryRowWidget : public QWidget {
    Q_OBJECT
public:
    LibraryRowWidget(LibraryRowPlace& place, bool isGroup, QWidget* parent);

    bool isGroupRow() const { return m_isGroup; }
    const std::optional<data::LibraryItemRef>& item() const { return m_item; }
    int index() const { return m_index; }

    // Shows the item at its position in the column (keys, label, look and editor).
    void showItem(const data::LibraryItemRef& item, int index);
    // Follows the selection, the inline editors and the drop hover.
    void refreshState();
    void setDropHover(bool hovered);
    void setDragSource(bool dragged);
    bool isInEdit() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // The row's height changed (its editor grew or an error appeared).
    void heightChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    WatermarkLibraryPanelState& state() const;
    void showEditor(bool show);
    void buildTextEditor();
    void buildNameEditor();
    void removeEditor();
    void refreshError();
    void showOnFill(bool filled);

    LibraryRowPlace& m_place;
    bool m_isGroup;
    std::optional<data::LibraryItemRef> m_item;
    int m_index = -1;
    LibraryRowBox* m_box = nullptr;
    shell::AppIcon* m_icon = nullptr;
    QLabel* m_label = nullptr;
    shell::AppIcon* m_chevron = nullptr;
    shell::RemovableChip* m_chip = nullptr;
    // The inline editor while the item is in edit here.
    QPointer<shell::GrowingTextEdit> m_textEditor;
    QPointer<QLineEdit> m_nameEditor;
    QPointer<QLabel> m_error;
    // A press with Control (without Shift) selects on release, unless a drag started.
    bool m_selectOnRelease = false;
    std::optional<QPoint> m_pressPoint;
    bool m_dragStarted = false;
    bool m_hoveredForDrop = false;
    bool m_onFill = false;
};

} // namespace dorvalink::workspace

#pragma once

// The scrolling list of one library column. It lays out every row's height once per change and keeps row
// widgets only for the rows in view, recycling them as the list scrolls, so a column of thousands of texts
// costs the same as one of thirty. It is also the column's drop target: a group row under the pointer takes
// a drop it accepts (framed in blue), otherwise the column itself (tinted blue).

#include "data/library_drag_payload.h"
#include "workspace/library/library_row_widget.h"
#include "workspace/library/watermark_library_panel_state.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QMimeData;
class QPropertyAnimation;

namespace dorvalink::workspace {

class LibraryColumnList : public QAbstractScrollArea, public LibraryRowPlace {
    Q_OBJECT
public:
    LibraryColumnList(WatermarkLibraryPanelState& state, LibraryDragHost& drag, LibraryColumn column, int columnIndex,
                      QWidget* parent = nullptr);
    ~LibraryColumnList() override;

    WatermarkLibraryPanelState& state() const override { return m_state; }
    LibraryDragHost& dragHost() const override { return m_drag; }
    const LibraryColumn& column() const override { return m_column; }
    int columnIndex() const override { return m_columnIndex; }
    void setColumnIndex(int index) { m_columnIndex = index; }

    // The column's items or their labels changed: heights and rows are laid out again.
    void rebuildRows();
    // Selection, edits: the rows in view redraw; an editing row may change its height.
    void refreshRows();
    // The boxes of the rows in view, in `area`'s coordinates (for the marquee).
    QHash<QString, QRectF> visibleRowBoxes(const QWidget* area) const;
    // Scrolls the row into view with a short animation.
    void revealRow(const data::LibraryItemRef& item);
    // The root column's entry of all watermark texts; nullptr in other columns.
    QWidget* allEntry() const { return m_allEntry; }
    LibraryRowWidget* rowWidgetFor(const data::LibraryItemRef& item) const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int rowHeightAt(int index) const;
    int contentTop() const;
    int rowIndexAt(int contentY) const;
    void layoutRows();
    void updateScrollRange();
    LibraryRowWidget* takeRowWidget(bool isGroup);
    // Drops: the group row or the column a payload would go to at this viewport point, if accepted.
    std::optional<LibraryColumn> dropTargetAt(QPoint viewportPoint, const data::LibraryDragPayload& payload,
                                              LibraryRowWidget** groupRow) const;
    void setDropHover(bool columnTinted, LibraryRowWidget* groupRow);
    void paintTint();

    WatermarkLibraryPanelState& m_state;
    LibraryDragHost& m_drag;
    LibraryColumn m_column;
    int m_columnIndex;
    QList<data::LibraryItemRef> m_items;
    QList<int> m_heights;
    QList<int> m_tops; // content y of each row
    int m_contentHeight = 0;
    QList<LibraryRowWidget*> m_shownRows;
    QList<LibraryRowWidget*> m_spareContactRows;
    QList<LibraryRowWidget*> m_spareGroupRows;
    QWidget* m_allEntry = nullptr;
    QLabel* m_emptyText = nullptr;
    QWidget* m_tint = nullptr;
    QPointer<LibraryRowWidget> m_hoveredGroupRow;
    QPointer<QPropertyAnimation> m_reveal;
};

} // namespace dorvalink::workspace

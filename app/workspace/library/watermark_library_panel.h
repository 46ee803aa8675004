#pragma once

// The library panel: the hint line, the row of columns that scrolls sideways and the buttons below. A thin
// view of its state: it resyncs the part a change touched, and it owns the drags its rows start.

#include "workspace/library/library_column_list.h"
#include "workspace/library/watermark_library_panel_state.h"

#include <QByteArray>
#include <QHash>
#include <QWidget>

#include <map>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace dorvalink::workspace {

class LibraryColumnView;

class WatermarkLibraryPanel : public QWidget, public LibraryDragHost {
    Q_OBJECT
public:
    explicit WatermarkLibraryPanel(WatermarkLibraryPanelState& state, QWidget* parent = nullptr);
    ~WatermarkLibraryPanel() override;

    WatermarkLibraryPanelState& state() const { return m_state; }
    LibraryColumnView* columnView(const LibraryColumn& column) const;

    void startRowDrag(LibraryRowWidget* row, const data::LibraryDragPayload& payload, QPoint hotSpot) override;
    std::optional<data::LibraryDragPayload> payloadOf(const QMimeData* mime) override;
    // The card that follows the pointer while rows are dragged.
    QPixmap dragCard(const data::LibraryDragPayload& payload, QSize rowSize) const;

private:
    void onStateChanged(int changes);
    void syncColumns();
    void refreshColumns();
    void refreshButtons();
    void refreshTexts();

    WatermarkLibraryPanelState& m_state;
    QLabel* m_hint;
    QScrollArea* m_columnsScroll;
    QWidget* m_columnsRow;
    QHBoxLayout* m_columnsLayout;
    QList<LibraryColumnView*> m_columns;
    // Each column's scroll position, kept while the panel lives, so a column opened again shows where it was.
    std::map<LibraryColumn, int> m_scrollPositions;
    QPushButton* m_createGroup;
    QPushButton* m_bulkAdd;
    QPushButton* m_deleteForever;
    // The payload of the drag in progress, decoded once.
    QByteArray m_payloadBytes;
    std::optional<data::LibraryDragPayload> m_payload;
};

} // namespace dorvalink::workspace

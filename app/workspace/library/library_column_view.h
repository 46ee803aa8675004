#pragma once

// One column of the library panel: its bold title, the scrolling rows, the add box (every column but the
// root) and, around all of it with a free 40 px strip below, the column's marquee.

#include "workspace/library/watermark_library_panel_state.h"

#include <QWidget>

namespace dorvalink::shell {
class MarqueeSelectionArea;
class WatermarkTextBox;
} // namespace dorvalink::shell

namespace dorvalink::workspace {

class LibraryColumnHeader;
class LibraryColumnList;
class LibraryDragHost;

class LibraryColumnView : public QWidget {
    Q_OBJECT
public:
    LibraryColumnView(WatermarkLibraryPanelState& state, LibraryDragHost& drag, LibraryColumn column, int columnIndex,
                      QWidget* parent = nullptr);

    const LibraryColumn& column() const { return m_column; }
    LibraryColumnList* list() const { return m_list; }
    shell::MarqueeSelectionArea* marquee() const { return m_area; }
    void setColumnIndex(int index);

    // The column's rows, title or width changed.
    void rebuild();
    // The selection or an inline editor changed.
    void refresh();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    WatermarkLibraryPanelState& m_state;
    LibraryColumn m_column;
    LibraryColumnHeader* m_header;
    LibraryColumnList* m_list;
    QWidget* m_addBox = nullptr;
    shell::MarqueeSelectionArea* m_area;
};

} // namespace dorvalink::workspace

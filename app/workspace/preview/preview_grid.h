#pragma once

// The preview grid: one cell per listed PDF, in list order, in one or two columns. Only the cells in view
// (and a row either side) exist as widgets, recycled as the grid scrolls. It reports its layout and scroll
// position to the view controller, by which the preview scheduler decides what to render, and redraws its
// cells from the scheduler's results.

#include "workspace/preview/preview_grid_layout.h"
#include "workspace/preview/preview_panel_inputs.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPropertyAnimation>

namespace dorvalink::workspace {

class PreviewCell;

class PreviewGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PreviewGrid(PreviewPanelInputs inputs, QWidget* parent = nullptr);

    // Lays the cells out again and redraws them.
    void resync();
    // Redraws the cell of `path` (when in view) with what the scheduler shows for it now.
    void showPreviewOf(const QString& path);
    // The cell of `path` while it is in view.
    PreviewCell* cellFor(const QString& path) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void applyLayout();
    void placeCells();
    // Puts the cell of `path` (the index-th listed) in place, reusing a freed cell when there is one.
    void placeCell(const QString& path, int index, double offset);
    void display(PreviewCell& cell, const QString& path) const;
    void reportPosition();
    void animateTo(double offset);

    PreviewPanelInputs m_inputs;
    PreviewGridLayout m_layout;
    QHash<QString, PreviewCell*> m_cells;
    QList<PreviewCell*> m_spare;
    QPropertyAnimation* m_scroll;
};

} // namespace dorvalink::workspace

#pragma once

// How the preview region is viewed: the PDF the page viewer shows (none: the grid), the page each PDF's
// viewer was last on, the side of the viewer the pointer is near, and the grid's layout and scroll position.
// The screen decides when these change (opening, closing and stepping through the viewer, the grid's keys);
// the views report their geometry here and follow the notifications.

#include "workspace/models/scroll_model.h"
#include "workspace/preview/preview_grid_layout.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace dorvalink::workspace {

class PreviewViewController : public QObject {
    Q_OBJECT

public:
    explicit PreviewViewController(QObject* parent = nullptr);

    const std::optional<QString>& expandedPath() const { return m_expandedPath; }
    bool isViewerOpen() const { return m_expandedPath.has_value(); }
    // The page the viewer of `path` was last on; 0 before it was shown.
    int viewerPageOf(const QString& path) const { return m_viewerPages.value(path, 0); }
    // -1 near the viewer's left edge, +1 near its right edge, 0 elsewhere.
    int hoverSide() const { return m_hoverSide; }
    int columns() const { return m_layout.columns; }
    double rowHeight() const { return m_layout.rowHeight; }
    // The grid's scroll position, reported by the grid, and the scrolls asked of it.
    ScrollModel& gridScroll() { return m_gridScroll; }
    const ScrollModel& gridScroll() const { return m_gridScroll; }

    // The grid's geometry for `width`; a width too small for a cell keeps the last layout.
    PreviewGridLayout layoutFor(double width);
    // Opens the viewer on `path`, or goes back to the grid.
    void setExpandedPath(const std::optional<QString>& path);
    void setViewerPage(const QString& path, int page);
    void setHoverSide(int side);

Q_SIGNALS:
    void expandedPathChanged();
    void hoverSideChanged();
    // A new column count or row height.
    void gridLayoutChanged();

private:
    std::optional<QString> m_expandedPath;
    QHash<QString, int> m_viewerPages;
    int m_hoverSide = 0;
    // Before the first layout: one column of the default cells.
    PreviewGridLayout m_layout;
    ScrollModel m_gridScroll;
};

} // namespace dorvalink::workspace

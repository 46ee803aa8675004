#pragma once

// How the preview region is viewed: the PDF the page viewer shows (none: the grid), the page each PDF's
// viewer was last on, the side of the viewer the pointer is near, the grid's layout and scroll position, and
// the region's keyboard focus. The screen decides when the viewer opens, closes and steps through the PDFs
// (the grid's keys, a double click); the views report their geometry and the pointer here and follow the
// notifications.

#include "workspace/models/focus_node_model.h"
#include "workspace/models/scroll_model.h"
#include "workspace/preview/preview_grid_layout.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace dorvalink::workspace {

class WorkspaceDocument;

class PreviewViewController : public QObject {
    Q_OBJECT

public:
    // Reads the listed PDFs of `document`, which outlives it.
    explicit PreviewViewController(const WorkspaceDocument& document, QObject* parent = nullptr);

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
    // Whether the keyboard focus lies in the preview region, and the requests to put it there.
    FocusNodeModel& focus() { return m_focus; }
    const FocusNodeModel& focus() const { return m_focus; }

    // The listed PDFs whose cells are in view, in list order; none while the page viewer is open.
    QStringList visiblePaths() const;
    // The viewer header's name of its PDF: the last path segment, extension kept; empty while none is open.
    QString expandedFileName() const;
    // The listed PDF before (-1) or after (+1) the one in the viewer; none at either end of the list.
    std::optional<QString> neighbourOfExpanded(int direction) const;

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
    const WorkspaceDocument& m_document;
    std::optional<QString> m_expandedPath;
    QHash<QString, int> m_viewerPages;
    int m_hoverSide = 0;
    // Before the first layout: one column of the default cells.
    PreviewGridLayout m_layout;
    ScrollModel m_gridScroll;
    FocusNodeModel m_focus;
};

} // namespace dorvalink::workspace

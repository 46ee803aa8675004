/*
 * Keeps the view state of the preview region and works out from it, and from the document's
 * current source list, which PDFs are in view and which lie beside the open one. The setters for
 * the open path and the hover side notify only on a real change, so views may report the same
 * value repeatedly.
 */
#include "workspace/control/preview_view_controller.h"

#include "workspace/document/workspace_document.h"
#include "workspace/sources/source_pdf_check.h"

namespace dorvalink::workspace {

PreviewViewController::PreviewViewController(const WorkspaceDocument& document, QObject* parent)
    : QObject(parent), m_document(document)
{
}

QStringList PreviewViewController::visiblePaths() const
{
    const QStringList& sources = m_document.sources().paths();
    if (isViewerOpen() || sources.isEmpty())
        return {};
    // Stays empty until the grid has reported a viewport; `visiblePreviewRange` then has only the
    // layout and the number of sources to go by.
    std::optional<PreviewScrollPosition> position;
    if (m_gridScroll.hasViewport())
        position = PreviewScrollPosition{m_gridScroll.offset(), m_gridScroll.viewportExtent()};
    const PreviewIndexRange range = visiblePreviewRange(position, rowHeight(), columns(), int(sources.size()));
    QStringList paths;
    for (int index = range.first; index < range.end; ++index) {
        // A PDF listed twice is returned once, at its first place in the range.
        if (!paths.contains(sources.at(index)))
            paths.append(sources.at(index));
    }
    return paths;
}

QString PreviewViewController::expandedFileName() const
{
    return m_expandedPath ? lastPathSegment(*m_expandedPath) : QString();
}

std::optional<QString> PreviewViewController::neighbourOfExpanded(int direction) const
{
    if (!m_expandedPath)
        return std::nullopt;
    const QStringList& paths = m_document.sources().paths();
    const qsizetype index = paths.indexOf(*m_expandedPath);
    // For an open PDF that is no longer listed, `index` is -1 and direction +1 gives 0, a valid
    // position; the test on `index` itself keeps the first PDF from passing as its neighbour.
    const qsizetype neighbour = index + direction;
    if (index < 0 || neighbour < 0 || neighbour >= paths.size())
        return std::nullopt;
    return paths.at(neighbour);
}

PreviewGridLayout PreviewViewController::layoutFor(double width)
{
    const std::optional<PreviewGridLayout> layout = previewGridLayoutFor(width);
    if (!layout)
        return m_layout;
    // Compared before the new layout is stored. Other differences are stored too, but without a
    // signal.
    const bool reshaped = layout->columns != m_layout.columns || layout->rowHeight != m_layout.rowHeight;
    m_layout = *layout;
    if (reshaped)
        Q_EMIT gridLayoutChanged();
    return m_layout;
}

void PreviewViewController::setExpandedPath(const std::optional<QString>& path)
{
    if (m_expandedPath == path)
        return;
    m_expandedPath = path;
    Q_EMIT expandedPathChanged();
}

void PreviewViewController::setViewerPage(const QString& path, int page)
{
    m_viewerPages.insert(path, page);
}

void PreviewViewController::setHoverSide(int side)
{
    if (m_hoverSide == side)
        return;
    m_hoverSide = side;
    Q_EMIT hoverSideChanged();
}

} // namespace dorvalink::workspace

#include "workspace/control/preview_view_controller.h"

namespace dorvalink::workspace {

PreviewViewController::PreviewViewController(QObject* parent) : QObject(parent) {}

PreviewGridLayout PreviewViewController::layoutFor(double width)
{
    const std::optional<PreviewGridLayout> layout = previewGridLayoutFor(width);
    if (!layout)
        return m_layout;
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

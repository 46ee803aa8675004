/*
 * Divides the page width into four columns and turns them into pixel boxes. The recipe column has
 * a fixed width, the PDF and task columns share a set portion of the rest, and the preview takes
 * what remains.
 */
#include "workspace/screen/workspace_layout.h"

#include <algorithm>
#include <cmath>

namespace dorvalink::workspace {

WorkspaceColumnWidths workspaceColumnWidths(double width)
{
    // A width of 1296 leaves 1000 beside the recipe column: 476 is shared, about 226.6 for the PDF
    // and 249.4 for the task column, and the preview gets 524.
    const double shared = (width - kRecipeColumnWidth) * kSourceAndTaskShare;
    WorkspaceColumnWidths columns;
    columns.pdf = shared * kSourceShare;
    columns.task = shared * (1 - kSourceShare);
    columns.recipe = kRecipeColumnWidth;
    columns.preview = width - shared - kRecipeColumnWidth;
    columns.overlayLeft = shared;
    return columns;
}

WorkspaceLayout buildWorkspaceLayout(QSize size)
{
    const WorkspaceColumnWidths columns = workspaceColumnWidths(size.width());
    // On a page narrower than the recipe column the shared width is negative; the clamp keeps
    // edges from falling left of 0.
    const auto edge = [](double x) { return int(std::lround(std::max(0.0, x))); };
    const int pdfRight = edge(columns.pdf);
    // Edges are rounded from running sums, not from single widths, so rounding errors do not add
    // up: at width 1296 the edges are 227, 476 and 772.
    const int taskRight = edge(columns.pdf + columns.task);
    const int recipeRight = edge(columns.pdf + columns.task + columns.recipe);
    const int height = size.height();
    WorkspaceLayout layout;
    layout.pdfPanel = QRect(0, 0, pdfRight, height);
    layout.taskPanel = QRect(pdfRight, 0, taskRight - pdfRight, height);
    layout.recipePanel = QRect(taskRight, 0, recipeRight - taskRight, height);
    layout.previewPanel = QRect(recipeRight, 0, std::max(0, size.width() - recipeRight), height);
    const int overlayLeft = edge(columns.overlayLeft);
    layout.libraryOverlay = QRect(overlayLeft, 0, std::max(0, size.width() - overlayLeft), height);
    // On a page lower than the bar the clearance starts at 0 and takes the full height.
    const int clearanceTop = std::max(0, height - kBottomBarHeight);
    layout.bottomBarClearance = QRect(recipeRight, clearanceTop, layout.previewPanel.width(), height - clearanceTop);
    return layout;
}

} // namespace dorvalink::workspace

/*
 * Computes column count, cell sizes and the range of cells in view from plain numbers, keeping no
 * state. The range is meant to be asked with the row height and column count of the layout in use.
 */
#include "workspace/preview/preview_grid_layout.h"

#include <algorithm>
#include <cmath>

namespace dorvalink::workspace {

namespace {

constexpr double kTwoColumnWidth = 360;
constexpr double kPictureHeightPerWidth = 1.42;
constexpr double kNameHeight = 34;

} // namespace

std::optional<PreviewGridLayout> previewGridLayoutFor(double width)
{
    // At 54 px the insets and one gap use up the whole width. The negated test also refuses a NaN
    // width.
    if (!(width >= kPreviewGridMinimumWidth))
        return std::nullopt;
    PreviewGridLayout layout;
    layout.columns = width < kTwoColumnWidth ? 1 : 2;
    // One gap is taken off even for a single column: at 300 px the share is 246, while the cell is
    // 268 wide.
    const double share = (width - 2 * kPreviewGridInset - kPreviewColumnGap) / layout.columns;
    layout.cellHeight = share * kPictureHeightPerWidth + kNameHeight;
    layout.rowHeight = layout.cellHeight + kPreviewRowGap;
    layout.cellWidth = (width - 2 * kPreviewGridInset - (layout.columns - 1) * kPreviewColumnGap) / layout.columns;
    return layout;
}

PreviewIndexRange visiblePreviewRange(const std::optional<PreviewScrollPosition>& position, double rowHeight,
                                      int columns, int count)
{
    if (count <= 0 || rowHeight <= 0 || columns <= 0)
        return {};
    const double offset = position ? position->offset : 0;
    const double viewport = position ? position->viewportHeight : kPreviewDefaultViewportHeight;
    // A row counts as gone once just its gap is left in view. Offset 300, viewport 500 and row
    // height 224 give rows 1 up to 4, cells 2 up to 8 in two columns.
    const double firstRow = std::floor(std::max(0.0, offset - kPreviewGridInset + kPreviewRowGap) / rowHeight);
    const double endRow = std::ceil((offset + viewport - kPreviewGridInset) / rowHeight);
    // Rows far beyond the list are clamped before they become integers.
    const double first = std::clamp(firstRow * columns, 0.0, double(count - 1));
    const double end = std::clamp(endRow * columns, 0.0, double(count));
    return {int(first), std::max(int(first), int(end))};
}

} // namespace dorvalink::workspace

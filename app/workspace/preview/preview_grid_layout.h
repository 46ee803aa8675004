#pragma once

// The preview grid's geometry as pure functions of the width it is given and of its scroll position: how
// many columns, how tall a row is, and which cells are in view.

#include <optional>

namespace dorvalink::workspace {

// The grid keeps this inset on every side; rows and columns stand these gaps apart.
inline constexpr double kPreviewGridInset = 16;
inline constexpr double kPreviewRowGap = 20;
inline constexpr double kPreviewColumnGap = 22;
// Below this width there is no room for a cell: the grid keeps its last layout.
inline constexpr double kPreviewGridMinimumWidth = 54;
// The height taken as visible before the grid has been laid out.
inline constexpr double kPreviewDefaultViewportHeight = 650;

struct PreviewGridLayout {
    int columns = 1;
    double rowHeight = 224; // one row plus the gap below it
    double cellWidth = 0;
    double cellHeight = 204;
    bool operator==(const PreviewGridLayout&) const = default;
};

// One column below 360 px, two from there; cells are 1.42 times as tall as the width they share, plus
// 34 px for the name. None below the minimum width.
std::optional<PreviewGridLayout> previewGridLayoutFor(double width);

struct PreviewScrollPosition {
    double offset = 0;
    double viewportHeight = 0;
};

// The cells from `first` up to, not including, `end` are in view.
struct PreviewIndexRange {
    int first = 0;
    int end = 0;
    bool operator==(const PreviewIndexRange&) const = default;
};

// The cells in view of `count` cells laid out in rows of `rowHeight`; without a scroll position the first
// 650 px count as visible.
PreviewIndexRange visiblePreviewRange(const std::optional<PreviewScrollPosition>& position, double rowHeight,
                                      int columns, int count);

} // namespace dorvalink::workspace

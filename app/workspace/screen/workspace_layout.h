#pragma once

// Where the four panels and the library overlay stand for a given size of the screen's page: a pure
// function of the width (and the height for the overlay's bottom), applied whenever the screen resizes.

#include <QRect>
#include <QSize>

namespace dorvalink::workspace {

inline constexpr double kRecipeColumnWidth = 296;
// The share of the width left of the recipe column that the PDF and task columns take, and the PDF
// column's share of that.
inline constexpr double kSourceAndTaskShare = 0.476;
inline constexpr double kSourceShare = 0.476;
// The height of the preview's bottom bar, which the library overlay leaves free.
inline constexpr int kBottomBarHeight = 46;

struct WorkspaceColumnWidths {
    double pdf = 0;
    double task = 0;
    double recipe = 0;
    double preview = 0;
    // Left edge of the library overlay: the right edge of the task column.
    double overlayLeft = 0;
};

WorkspaceColumnWidths workspaceColumnWidths(double width);

struct WorkspaceLayout {
    QRect pdfPanel;
    QRect taskPanel;
    QRect recipePanel;
    QRect previewPanel;
    // The library overlay covers the recipe and preview columns down to the row's bottom, except the
    // preview's bottom bar (`bottomBarClearance`, in the row's coordinates too); its panel stops above the bar.
    QRect libraryOverlay;
    QRect bottomBarClearance;
};

// Whole-pixel boxes for a page of `size`: each column starts where the one before it ends (edges rounded),
// so no gap or overlap opens between them.
WorkspaceLayout buildWorkspaceLayout(QSize size);

} // namespace dorvalink::workspace

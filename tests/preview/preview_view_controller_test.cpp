// The preview region's view over the document's list: which PDF the viewer's buttons step to, the name in
// the viewer's header, and the hover side's notification.

#include "workspace/control/preview_view_controller.h"
#include "workspace/document/workspace_document.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

using dorvalink::workspace::PreviewViewController;
using dorvalink::workspace::WorkspaceDocument;

namespace {

// The order matters, because the neighbour cases name their expectations by index: b.pdf at index
// 1 is the only entry with a neighbour on both sides.
const QStringList kListed = {QStringLiteral("/in/a.pdf"), QStringLiteral("/in/b.pdf"), QStringLiteral("/in/c.pdf")};

} // namespace

TEST(PreviewViewController, TheViewersNeighboursFollowTheListAndStopAtItsEnds)
{
    WorkspaceDocument document;
    document.sources().append(kListed);
    struct Case {
        const char* name;
        std::optional<QString> expanded;
        int direction;
        std::optional<QString> neighbour;
    };
    const Case cases[] = {
        {"next of the first", kListed[0], 1, kListed[1]},
        {"previous of the first", kListed[0], -1, std::nullopt},
        {"previous of the middle", kListed[1], -1, kListed[0]},
        {"next of the last", kListed[2], 1, std::nullopt},
        {"a path no longer listed", QStringLiteral("/in/gone.pdf"), 1, std::nullopt},
        {"the grid shown", std::nullopt, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        // A fresh controller for each case keeps one case's expanded path from reaching the next.
        // The document is shared, as its list stays the same.
        PreviewViewController view(document);
        view.setExpandedPath(c.expanded);
        EXPECT_EQ(view.neighbourOfExpanded(c.direction), c.neighbour) << c.name;
    }
}

TEST(PreviewViewController, TheHeaderNamesTheViewersFileAndTheGridWantsNoCellsMeanwhile)
{
    WorkspaceDocument document;
    document.sources().append(kListed);
    PreviewViewController view(document);
    EXPECT_EQ(view.expandedFileName(), QString());
    EXPECT_EQ(view.visiblePaths(), kListed); // before the grid reports its viewport, the first 650 px count

    // This path is not in the list, so the name has to come from the path itself. It is cut after
    // the last slash and keeps its inner dot.
    view.setExpandedPath(QStringLiteral("/in/some folder/b.final.pdf"));
    EXPECT_EQ(view.expandedFileName(), QStringLiteral("b.final.pdf"));
    // The three listed files are still there; the expanded path alone empties the answer.
    EXPECT_TRUE(view.visiblePaths().isEmpty());
}

TEST(PreviewViewController, TheHoverSideSaysOnlyWhenItMoves)
{
    WorkspaceDocument document;
    PreviewViewController view(document);
    QSignalSpy moves(&view, &PreviewViewController::hoverSideChanged);
    // The side starts at 0, so the first 0 is no move. Then 1 signals, the repeated 1 does not,
    // and -1 and 0 each signal, which makes three.
    for (const int side : {0, 1, 1, -1, 0})
        view.setHoverSide(side);
    EXPECT_EQ(moves.size(), 3);
    EXPECT_EQ(view.hoverSide(), 0);
}

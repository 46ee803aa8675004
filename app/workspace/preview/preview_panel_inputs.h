#pragma once

// What the preview panel, its grid and its page view are bound to: the workspace's listed PDFs and recipe,
// how the region is viewed, the previews made for it, the PDF selection, and the few operations of the
// screen that reach several of these at once.

#include "workspace/models/change_follower.h"
#include "workspace/preview/export_status_line.h"
#include "workspace/preview/page_viewer_controller.h"

#include <QString>

#include <functional>

class QKeyEvent;
class QWidget;

namespace dorvalink::workspace {

class PreviewScheduler;
class PreviewViewController;
class SourcePdfController;
class WorkspaceDocument;

struct PreviewPanelInputs {
    const WorkspaceDocument* document = nullptr;
    PreviewViewController* view = nullptr;
    const PreviewScheduler* previews = nullptr;
    SourcePdfController* sources = nullptr;
    // The status line in the panel's header and its tooltip, in the UI language.
    std::function<ExportStatusLine()> statusLine;
    // The region's keys (Enter opens the page viewer, the arrows step through the PDFs); true when used.
    std::function<bool(const QKeyEvent& event)> handleKey;
    // A double click on a cell opens the page viewer on its PDF.
    std::function<void(const QString& path)> openPageViewer;
    // The viewer's hover buttons step to the listed PDF before (-1) or after (+1) the one shown.
    std::function<void(int direction)> showNeighbour;
    // The viewer's close button: back to the grid.
    std::function<void()> closePageViewer;
    // What the page viewer of a PDF reaches the engine and the screen through.
    std::function<PageViewerCallbacks(const QString& path)> pageViewerCallbacks;
    // The bottom bar, made as the panel's last row.
    std::function<QWidget*(QWidget* parent)> makeBottomBar;
    // Calls the resync after every change of the workspace screen.
    ChangeFollower followChanges;
};

} // namespace dorvalink::workspace

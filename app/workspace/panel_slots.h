#pragma once

// The screen's panels, one builder per region (each in its own file); every region's panel carries the
// region's automation key, so there is always one widget per key.

#include <QWidget>

namespace dorvalink::workspace {

class ExportController;
class SourcePdfController;
class WorkspaceDocument;
class TaskWatermarkPanel;
class WorkspaceScreenState;
struct PreviewPanelInputs;
struct RecipePanelInputs;
struct WorkspaceBottomBarInputs;
struct WorkspaceTopBarInputs;

// "workspace-pdf-panel"
QWidget* buildSourcePdfPanel(const WorkspaceDocument& document, SourcePdfController& sources,
                             const ExportController& exports, QWidget* parent);
// "workspace-watermark-panel"
TaskWatermarkPanel* buildTaskWatermarkPanel(WorkspaceScreenState& state, QWidget* parent = nullptr);
// "workspace-recipe-panel"
QWidget* buildRecipePanel(WorkspaceScreenState& state, QWidget* parent);
// What the recipe panel reaches on the screen besides the document and the recipe controller.
RecipePanelInputs recipePanelInputs(WorkspaceScreenState& state);
// "workspace-preview-panel": its header ends in `topBarSlot` (the screen puts the top bar there while the
// library overlay is closed) and its last row is the bottom bar.
QWidget* buildPreviewPanel(WorkspaceScreenState& state, QWidget* topBarSlot, QWidget* parent);
// What the preview panel, its grid and its page view are bound to on the screen.
PreviewPanelInputs previewPanelInputs(WorkspaceScreenState& state);
// "workspace-bottom-bar"
QWidget* buildBottomBar(WorkspaceScreenState& state, QWidget* parent);
// What the bottom bar reads of the state and starts there.
WorkspaceBottomBarInputs bottomBarInputs(WorkspaceScreenState& state);
// The top bar's controls (undo, redo, account, settings); one widget that the screen moves between the
// preview panel's header and the overlay's header.
QWidget* buildWorkspaceTopBar(WorkspaceScreenState& state, QWidget* parent);
// What the top bar and its menu read of the state (besides its history and release check) and start there.
WorkspaceTopBarInputs topBarInputs(WorkspaceScreenState& state);
// "watermark-library-panel": the overlay; its header holds `topBarSlot` while it is open.
QWidget* buildLibraryOverlay(WorkspaceScreenState& state, QWidget* topBarSlot, QWidget* parent);

// A titled panel frame with the region's key around `body`, `trailing` at the end of its title row.
QWidget* makePanelPlaceholder(const QString& automationKey, const QString& koreanTitle, const QString& icon,
                              QWidget* trailing, QWidget* body, QWidget* parent);

} // namespace dorvalink::workspace

// The bottom bar's counts and sizes over the export controller's storage estimate.

#include "workspace/bottom_bar/export_outlook.h"
#include "workspace/control/export_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/workspace_screen_state.h"

namespace dorvalink::workspace {

// Hands back the controller's task without awaiting it. The paths and output folder are those at
// the moment of the call, so later changes need a new call.
QCoro::Task<void> WorkspaceScreenState::refreshStorageEstimate()
{
    return m_exportController->refreshStorageEstimate(m_document->sources().paths(), m_document->outputFolder());
}

// Starts no measuring: sizes are the controller's latest estimates, while counts come from the
// current document and task.
ExportOutlook WorkspaceScreenState::exportOutlook() const
{
    return exportOutlookOf(m_document->sources().count(), int(taskWatermarks().size()), m_document->recipe().rasterizePages,
                           m_exportController->sourceBytesEstimate(), m_exportController->freeBytesEstimate());
}

} // namespace dorvalink::workspace

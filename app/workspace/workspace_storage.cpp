// The bottom bar's counts and sizes over the export controller's storage estimate.

#include "workspace/bottom_bar/export_outlook.h"
#include "workspace/control/export_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/workspace_screen_state.h"

namespace dorvalink::workspace {

QCoro::Task<void> WorkspaceScreenState::refreshStorageEstimate()
{
    return m_exportController->refreshStorageEstimate(m_document->sources().paths(), m_document->outputFolder());
}

int WorkspaceScreenState::taskWatermarkCount() const
{
    return static_cast<int>(taskWatermarks().size());
}

ExportOutlook WorkspaceScreenState::exportOutlook() const
{
    return exportOutlookOf(m_document->sources().count(), taskWatermarkCount(), m_document->recipe().rasterizePages,
                           m_exportController->sourceBytesEstimate(), m_exportController->freeBytesEstimate());
}

qint64 WorkspaceScreenState::plannedOutputCount() const
{
    return exportOutlook().plannedOutputs;
}

std::optional<qint64> WorkspaceScreenState::estimatedOutputBytes() const
{
    return exportOutlook().estimatedBytes;
}

bool WorkspaceScreenState::isStorageInsufficient() const
{
    return exportOutlook().storageInsufficient;
}

bool WorkspaceScreenState::isLargeExport() const
{
    return exportOutlook().largeExport;
}

} // namespace dorvalink::workspace

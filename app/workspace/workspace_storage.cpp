// The bottom bar's size estimate: the sources' total size and the output folder's free space.

#include "workspace/workspace_screen_state.h"

#include "export/free_space_check.h"

namespace dorvalink::workspace {

QCoro::Task<void> WorkspaceScreenState::refreshStorageEstimate()
{
    const QPointer<WorkspaceScreenState> state = self();
    if (isEstimatingStorage)
        co_return;
    rebuild(WorkspaceConcern::exporting, [this] { isEstimatingStorage = true; });
    std::optional<exporting::StorageEstimate> estimate;
    try {
        QCoro::Task<exporting::StorageEstimate> measuring =
            exporting::estimateStorage(sourcePdfPaths, outputDirectory, m_services.freeBytes);
        estimate = co_await std::move(measuring);
    } catch (...) {
        // The previous estimate stays.
    }
    if (!mounted(state))
        co_return;
    rebuild(WorkspaceConcern::exporting, [&] {
        if (estimate) {
            sourceBytesEstimate = estimate->sourceBytesTotal;
            freeBytesEstimate = estimate->freeBytes;
        }
        isEstimatingStorage = false;
    });
}

int WorkspaceScreenState::taskWatermarkCount() const
{
    return static_cast<int>(taskWatermarks().size());
}

ExportOutlook WorkspaceScreenState::exportOutlook() const
{
    return exportOutlookOf(static_cast<int>(sourcePdfPaths.size()), taskWatermarkCount(), m_document.recipe().rasterizePages,
                           sourceBytesEstimate, freeBytesEstimate);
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

// The bottom bar's size estimate: the sources' total size and the output folder's free space.

#include "workspace/workspace_screen_state.h"

#include "export/export_plan.h"
#include "export/free_space_check.h"

#include <limits>

namespace dorvalink::workspace {

namespace {

// Above this the export counts as large even with room to spare.
constexpr qint64 kLargeExportBytes = 20 * 1024 * 1024;

} // namespace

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

qint64 WorkspaceScreenState::plannedOutputCount() const
{
    const exporting::ExportPlan plan{static_cast<int>(sourcePdfPaths.size()), taskWatermarkCount()};
    return plan.outputCount();
}

std::optional<qint64> WorkspaceScreenState::estimatedOutputBytes() const
{
    if (rasterizePages || !sourceBytesEstimate)
        return std::nullopt;
    const qint64 texts = taskWatermarkCount();
    const qint64 perText = std::max<qint64>(*sourceBytesEstimate, 0);
    // Saturates rather than wrapping round into a small number.
    if (texts > 0 && perText > std::numeric_limits<qint64>::max() / texts)
        return std::numeric_limits<qint64>::max();
    return perText * texts;
}

bool WorkspaceScreenState::isStorageInsufficient() const
{
    const std::optional<qint64> estimate = estimatedOutputBytes();
    return estimate && freeBytesEstimate && *freeBytesEstimate < *estimate;
}

bool WorkspaceScreenState::isLargeExport() const
{
    return estimatedOutputBytes().value_or(0) > kLargeExportBytes || isStorageInsufficient();
}

} // namespace dorvalink::workspace

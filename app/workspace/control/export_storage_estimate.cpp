// The bottom bar's size estimate: the sources' total size and the output folder's free space.

#include "workspace/control/export_controller.h"

#include "export/free_space_check.h"

namespace dorvalink::workspace {

QCoro::Task<void> ExportController::refreshStorageEstimate(QStringList sourcePaths, std::optional<QString> outputFolder)
{
    // A call made during an estimate is dropped, not queued, so its paths and folder are not
    // measured.
    if (m_estimating)
        co_return;
    const QPointer<ExportController> guard = self();
    m_estimating = true;
    Q_EMIT storageEstimateChanged();
    std::optional<exporting::StorageEstimate> estimate;
    try {
        QCoro::Task<exporting::StorageEstimate> measuring =
            exporting::estimateStorage(std::move(sourcePaths), std::move(outputFolder), m_inputs.services.freeBytes);
        estimate = co_await std::move(measuring);
    } catch (...) {
        // The previous estimate stays.
    }
    if (!alive(guard))
        co_return;
    // Empty only after a failure, so both figures are replaced together or both stay. The flag is
    // cleared and the signal sent either way.
    if (estimate) {
        m_sourceBytes = estimate->sourceBytesTotal;
        m_freeBytes = estimate->freeBytes;
    }
    m_estimating = false;
    Q_EMIT storageEstimateChanged();
}

void ExportController::clearSourceBytes()
{
    // Zero is a known sum, unlike an empty value, which means no estimate yet. The free space
    // figure is left alone.
    m_sourceBytes = 0;
    Q_EMIT storageEstimateChanged();
}

} // namespace dorvalink::workspace

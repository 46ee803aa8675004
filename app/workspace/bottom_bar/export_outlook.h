#pragma once

#include <QtGlobal>

#include <optional>

namespace dorvalink::workspace {

// What is known of the export the screen would start now: its plan, the size estimate and the warnings the
// bottom bar and the preview's status line give. Worked out in one pass, since counting the task's texts
// walks the whole task.
struct ExportOutlook {
    int pdfCount = 0;
    int textCount = 0;
    qint64 plannedOutputs = 0;
    // None while rasterizing (an image-only output's size cannot be told from its source) and before the
    // first estimate.
    std::optional<qint64> estimatedBytes;
    std::optional<qint64> freeBytes;
    // Both sizes are known and the free space is smaller.
    bool storageInsufficient = false;
    // The estimate passes 20 MiB, or the storage looks insufficient.
    bool largeExport = false;
};

// The source sum and the free space are those of the last estimate refresh.
ExportOutlook exportOutlookOf(int pdfCount, int textCount, bool rasterizePages, std::optional<qint64> sourceBytes,
                              std::optional<qint64> freeBytes);

} // namespace dorvalink::workspace

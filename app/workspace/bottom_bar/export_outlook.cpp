/*
 * Turns the counts of PDFs and texts and the last known sizes into one outlook: planned outputs,
 * an estimated size and two storage warnings. The estimate is worked out first, because both
 * warnings are derived from it.
 */
#include "workspace/bottom_bar/export_outlook.h"

#include "export/export_plan.h"

#include <algorithm>
#include <limits>

namespace dorvalink::workspace {

namespace {

// Above this the export counts as large even with room to spare.
constexpr qint64 kLargeExportBytes = 20 * 1024 * 1024;

std::optional<qint64> estimatedBytesOf(int textCount, bool rasterizePages, std::optional<qint64> sourceBytes)
{
    // An unknown size stays empty rather than zero, and both warnings are then off.
    if (rasterizePages || !sourceBytes)
        return std::nullopt;
    const qint64 texts = std::max(textCount, 0);
    const qint64 perText = std::max<qint64>(*sourceBytes, 0);
    // Saturates rather than wrapping round into a small number.
    if (texts > 0 && perText > std::numeric_limits<qint64>::max() / texts)
        return std::numeric_limits<qint64>::max();
    // One source sum for each text: 3 texts over 8 MiB of sources give 24 MiB, which passes the 20
    // MiB limit.
    return perText * texts;
}

} // namespace

ExportOutlook exportOutlookOf(int pdfCount, int textCount, bool rasterizePages, std::optional<qint64> sourceBytes,
                              std::optional<qint64> freeBytes)
{
    ExportOutlook outlook;
    outlook.pdfCount = pdfCount;
    outlook.textCount = textCount;
    outlook.plannedOutputs = exporting::ExportPlan{pdfCount, textCount}.outputCount();
    outlook.estimatedBytes = estimatedBytesOf(textCount, rasterizePages, sourceBytes);
    outlook.freeBytes = freeBytes;
    outlook.storageInsufficient = outlook.estimatedBytes && freeBytes && *freeBytes < *outlook.estimatedBytes;
    outlook.largeExport = outlook.estimatedBytes.value_or(0) > kLargeExportBytes || outlook.storageInsufficient;
    return outlook;
}

} // namespace dorvalink::workspace

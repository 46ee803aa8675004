#pragma once

#include "export/export_job.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <unordered_map>

namespace dorvalink::exporting {

// The values one export run shares with its callbacks (failure recorder, progress, per-output work). They
// live as long as the run and are dropped with it.
struct ExportRunValues {
    int planned = 0;
    // The rasterising resolution, 0 when pages are not rasterised.
    int dpi = 0;
    std::optional<QString> batchFolder;
    std::optional<QString> workloadLabel;
    std::optional<QString> limitAdvice;
    std::optional<QString> currentFileName;
    int rasterPagesTotal = 0;
    int rasterPagesDone = 0;
    int preflightFailures = 0;
    QStringList failureLines;
    // Text name + " / " + source file name, by job.
    std::unordered_map<const ExportJob*, QString> jobLabels;
};

} // namespace dorvalink::exporting

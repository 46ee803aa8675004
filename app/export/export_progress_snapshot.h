#pragma once

#include "export/export_phase.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace dorvalink::exporting {

// What the progress dialog shows at one moment of a run. Replaced, never changed.
struct ExportProgressSnapshot {
    int planned = 0;
    int saved = 0;
    int attempted = 0;
    ExportPhase phase = ExportPhase::working;
    std::optional<QString> status;
    std::optional<QString> outputFolderPath;
    QStringList failures;
    QStringList completedFolderPaths;
    int folderCount = 0;
    std::optional<QString> workloadLabel;
    int failed = 0;
    int dpi = 0;
    int rasterPagesDone = 0;
    int rasterPagesTotal = 0;
    std::int64_t elapsedSeconds = 0;
    bool stopSlow = false;
    std::optional<QString> limitAdvice;

    bool operator==(const ExportProgressSnapshot&) const = default;

    // The first snapshot of a run: working, nothing counted yet.
    static ExportProgressSnapshot initial(int planned)
    {
        ExportProgressSnapshot snapshot;
        snapshot.planned = planned;
        return snapshot;
    }
};

} // namespace dorvalink::exporting

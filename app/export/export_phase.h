#pragma once

#include <QString>

namespace dorvalink::exporting {

// The phases of a run as the progress dialog shows them. The order matters: the dialog picks its title by
// the value's position. `working` and `stopping` are the running phases; the others end a run.
enum class ExportPhase { working, stopping, stopped, success, partial, failed, memoryStopped, preflightBlocked };

// "ExportPhase." followed by the value name.
QString exportPhaseText(ExportPhase phase);

inline bool isRunningPhase(ExportPhase phase)
{
    return phase == ExportPhase::working || phase == ExportPhase::stopping;
}

inline bool isLimitStopPhase(ExportPhase phase)
{
    return phase == ExportPhase::memoryStopped || phase == ExportPhase::preflightBlocked;
}

} // namespace dorvalink::exporting

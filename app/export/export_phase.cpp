/*
 * Builds a phase's text from a fixed prefix and a name picked by a switch, so `stopped` gives
 * "ExportPhase.stopped".
 */
#include "export/export_phase.h"

namespace dorvalink::exporting {

QString exportPhaseText(ExportPhase phase)
{
    // Stays in use for a value outside the enumerators, which matches no case.
    const char* name = "working";
    switch (phase) {
    case ExportPhase::working: name = "working"; break;
    case ExportPhase::stopping: name = "stopping"; break;
    case ExportPhase::stopped: name = "stopped"; break;
    case ExportPhase::success: name = "success"; break;
    case ExportPhase::partial: name = "partial"; break;
    case ExportPhase::failed: name = "failed"; break;
    case ExportPhase::memoryStopped: name = "memoryStopped"; break;
    case ExportPhase::preflightBlocked: name = "preflightBlocked"; break;
    }
    return QStringLiteral("ExportPhase.") + QLatin1String(name);
}

} // namespace dorvalink::exporting

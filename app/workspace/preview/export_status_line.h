#pragma once

// The preview panel's status line: the export plan (or the running export's count, or the stop after a
// limit), with every number picked out in colour, and its tooltip.

#include "workspace/bottom_bar/export_outlook.h"
#include "workspace/control/export_activity.h"

#include <QList>
#include <QString>

namespace dorvalink::workspace {

enum class StatusTone { muted, accent, error };

struct StatusRun {
    QString text;
    StatusTone tone = StatusTone::muted;
    bool operator==(const StatusRun&) const = default;
};

struct ExportStatusLine {
    QList<StatusRun> runs;
    QString tooltip;
    bool isProblem = false;

    QString text() const;
};

// Splits the line into runs: every run of decimal digits on its own. With a problem everything is in the
// error tone; otherwise the digits "500" (the limit) stay muted like the words and every other number takes
// the accent.
QList<StatusRun> statusLineRuns(const QString& text, bool isProblem);

// The line, in the UI language, for the planned work and the export's activity.
ExportStatusLine exportStatusLineOf(const ExportOutlook& outlook, const ExportActivity& activity);

} // namespace dorvalink::workspace

#pragma once

// The texts a finished run shows in its progress dialog's status line, composed in Korean and translated
// whole, and the phase its outcome ends in.

#include "export/export_phase.h"

#include <QString>

#include <chrono>

namespace dorvalink::exporting {

// Under a minute: seconds with one decimal ("12.3초"); else whole minutes and seconds ("1분 1초").
QString formatElapsed(std::chrono::microseconds elapsed);

// A run that saved PDFs: how many, how many could not be made, and how long it took.
QString savedSummaryStatus(int saved, int failureCount, std::chrono::microseconds elapsed);

// What a full disk means for the run, in Korean (translated where it is shown).
QString outOfSpaceText();

// A run stopped by a full disk, with its counts.
QString diskFullStatus(int completed, int failed, int notAttempted);

// A run ended by an unexpected error, with the number of files it had saved.
QString runErrorStatus(const QString& describedError, int saved);

// The status when nothing was saved and the failure lines tell why.
QString nothingSavedStatus();

// Partial when something was saved, else failed.
inline ExportPhase phaseBySaved(int saved)
{
    return saved > 0 ? ExportPhase::partial : ExportPhase::failed;
}

} // namespace dorvalink::exporting

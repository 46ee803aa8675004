/*
 * Turns one progress snapshot and the dialog's own flags into the title, bar fraction, texts and
 * button states to show, without touching widgets or keeping state between calls.
 * exportProgressView starts from a blank view and fills in the fields whose conditions hold, so a
 * field left alone stays empty and counts as absent. The phase steers most choices: a limit stop
 * swaps the progress line and failure list for a hint, counts and advice. The bar goes through
 * shownProgressFraction, which can hold back a finished run, while the percentage text uses
 * exportProgressFraction directly.
 */
#include "workspace/export_dialog/export_progress_view.h"

#include "export/export_texts.h"
#include "localization/app_localizations.h"
#include "localization/korean_translation.h"

#include <algorithm>
#include <cmath>

namespace dorvalink::workspace {

using exporting::ExportPhase;
using exporting::ExportProgressSnapshot;

namespace {

// The success phase alone is not enough: with 9 of 10 outputs saved the bar stays below full.
bool isCompleteSuccess(const ExportProgressSnapshot& snapshot)
{
    return snapshot.phase == ExportPhase::success && snapshot.saved == snapshot.planned;
}

QString phaseTitle(const shell::AppLocalizations& texts, ExportPhase phase)
{
    switch (phase) {
    case ExportPhase::working:
        return texts.creatingPdfsTitle();
    case ExportPhase::stopping:
        return texts.stoppingLabel();
    case ExportPhase::stopped:
        return texts.pdfCreationStoppedTitle();
    case ExportPhase::success:
        return texts.pdfCreationCompleteTitle();
    case ExportPhase::partial:
        return texts.somePdfsCreatedTitle();
    case ExportPhase::failed:
        return texts.couldNotCreatePdfsTitle();
    case ExportPhase::memoryStopped:
        return texts.generationStoppedTitle();
    case ExportPhase::preflightBlocked:
        return texts.cannotStartGenerationTitle();
    }
    // The switch has no default, so a phase added without its own case ends up with this empty
    // title.
    return {};
}

QString lastPathPart(const QString& path)
{
    // Either separator may come last, as in "C:\out/A", which gives "A". With no separator both
    // searches return -1, so mid(0) keeps the whole path.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

} // namespace

double exportProgressFraction(const ExportProgressSnapshot& snapshot)
{
    // Besides avoiding a division by zero, this keeps an empty plan at 0 even in the success
    // phase, where 0 saved equals 0 planned.
    if (snapshot.planned == 0)
        return 0;
    // Page counts win over saved outputs once a page total is known: 45 of 60 pages gives 0.75
    // even if no output is saved yet.
    const double raw = snapshot.rasterPagesTotal >= 1 ? double(snapshot.rasterPagesDone) / snapshot.rasterPagesTotal
                                                      : double(snapshot.saved) / snapshot.planned;
    if (isCompleteSuccess(snapshot))
        return 1;
    // A run whose pages are all done but which has not reached success stops at 0.99.
    return std::clamp(raw, 0.0, 0.99);
}

double shownProgressFraction(const ExportProgressSnapshot& snapshot, bool completionShown)
{
    // Saved equals planned here, so the ratio is 1 and the clamp holds the bar at 0.99 until
    // completionShown is set.
    if (isCompleteSuccess(snapshot) && !completionShown && snapshot.planned > 0)
        return std::clamp(double(snapshot.saved) / snapshot.planned, 0.0, 0.99);
    return exportProgressFraction(snapshot);
}

int notCreatedCount(const ExportProgressSnapshot& snapshot)
{
    // With 10 planned, 6 saved and 1 failed the result is 3. The upper bound is itself kept at 0
    // or more, because std::clamp needs its low bound not to exceed its high one.
    return std::clamp(snapshot.planned - snapshot.saved - snapshot.failed, 0, std::max(snapshot.planned, 0));
}

ExportProgressView exportProgressView(const ExportProgressSnapshot& snapshot, const ExportDialogFlags& flags)
{
    const shell::AppLocalizations texts = shell::appLocalizationsOf();
    ExportProgressView view;
    view.title = phaseTitle(texts, snapshot.phase);
    view.limitStop = exporting::isLimitStopPhase(snapshot.phase);
    view.running = exporting::isRunningPhase(snapshot.phase);

    if (!view.limitStop) {
        view.barFraction = shownProgressFraction(snapshot, flags.completionShown);
        // Rounded down, so 2 of 3 saved reads 66. This ignores completionShown: on a complete
        // success the label already says 100 while the bar waits at 0.99.
        const int percent = int(std::floor(exportProgressFraction(snapshot) * 100));
        view.progressLabel = texts.savedProgressLabel(percent, snapshot.saved, snapshot.planned);
        if (view.running)
            view.progressLabel += texts.processedCountSuffix(snapshot.attempted, snapshot.planned);
        if (view.running && snapshot.status)
            view.stageLine = shell::translateForContext(*snapshot.status);
    }

    if (view.limitStop) {
        view.limitHint = snapshot.phase == ExportPhase::preflightBlocked ? texts.pageLimitPreventedStartMessage()
                                                                         : texts.processingSizeLimitStoppedMessage();
        view.limitCounts = texts.exportCountsSummary(snapshot.saved, snapshot.failed, notCreatedCount(snapshot));
        view.limitAdvice = snapshot.limitAdvice ? shell::translateForContext(*snapshot.limitAdvice)
                                                : exporting::limitFallbackAdvice(snapshot.dpi);
    }
    if (snapshot.workloadLabel)
        view.workloadLabel = *snapshot.workloadLabel;
    if (snapshot.phase == ExportPhase::stopping)
        view.stoppingMessage = snapshot.stopSlow ? texts.stopRequestedMessage() : texts.stoppingSafelyMessage();
    if (view.running && snapshot.elapsedSeconds >= 3)
        view.elapsedLabel = texts.elapsedSecondsLabel(int(snapshot.elapsedSeconds));
    if (snapshot.phase == ExportPhase::working && snapshot.rasterPagesTotal > 0)
        view.rasterLabel = texts.rasterizedPagesLabel(snapshot.rasterPagesDone, snapshot.rasterPagesTotal);
    if (snapshot.phase == ExportPhase::stopped)
        view.stoppedMessage =
            snapshot.saved < 1 ? texts.noPdfsSavedMessage() : texts.completedPdfsSavedMessage(snapshot.saved);
    const bool finalMessagePhase = snapshot.phase == ExportPhase::success || snapshot.phase == ExportPhase::partial
                                   || snapshot.phase == ExportPhase::failed;
    if (finalMessagePhase && snapshot.status)
        view.finalStatus = shell::translateForContext(*snapshot.status);
    if (snapshot.outputFolderPath)
        view.outputPath = *snapshot.outputFolderPath;
    // The label depends on the planned folder count, not on the finished paths, so it can show 0
    // of 4 before a folder is complete.
    if (snapshot.folderCount > 0) {
        view.completedFoldersLabel =
            texts.completedFoldersLabel(int(snapshot.completedFolderPaths.size()), snapshot.folderCount);
        view.completedFoldersHint = texts.completedFoldersHint();
        for (const QString& path : snapshot.completedFolderPaths)
            view.completedFolders.append({path, lastPathPart(path)});
    }
    if (flags.folderError)
        view.folderError = *flags.folderError;
    if (!view.limitStop && !snapshot.failures.isEmpty()) {
        view.failuresTitle = texts.failedFilesTitle();
        QStringList shown;
        // mid copes with a shorter list, so fewer than kShownFailureLines failures need no special
        // case.
        for (const QString& line : snapshot.failures.mid(0, kShownFailureLines))
            shown.append(shell::translateForContext(line));
        view.failures = shown.join(QStringLiteral("\n\n"));
    }

    view.showStop = view.running;
    // stopPressed takes effect at once, so the button changes to the stopping label and is
    // disabled before a snapshot reports the stopping phase.
    const bool stopIdle = snapshot.phase == ExportPhase::working && !flags.stopPressed;
    view.stopLabel = stopIdle ? texts.stopButton() : texts.stoppingLabel();
    // Once the attempted count reaches the plan, the button keeps its Stop label but can no longer
    // be pressed.
    view.stopEnabled = stopIdle && snapshot.attempted < snapshot.planned;
    view.closeLabel = view.limitStop ? texts.backToSettingsButton() : texts.closeButton();
    view.openFolderLabel = view.limitStop ? texts.openCompletedFilesButton() : texts.openFolderButton();
    // After a limit stop a folder path alone is not enough: something must have been saved.
    view.openFolderEnabled =
        !flags.openingFolder && snapshot.outputFolderPath && (!view.limitStop || snapshot.saved != 0);
    return view;
}

} // namespace dorvalink::workspace

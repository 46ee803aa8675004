#pragma once

// What the export progress dialog shows for one snapshot, worked out apart from its widgets: the title,
// the bar's fraction, every line of text and the state of its buttons. All texts are in the UI language.

#include "export/export_progress_snapshot.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace dorvalink::workspace {

// 0 … 1: the raster pages done when pages are rasterised, else the saved outputs; 1 only for a complete
// success, otherwise at most 0.99.
double exportProgressFraction(const exporting::ExportProgressSnapshot& snapshot);

// What the bar and the plane show: a complete success waits at 99 % until the completion was announced.
double shownProgressFraction(const exporting::ExportProgressSnapshot& snapshot, bool completionShown);

// Planned outputs neither saved nor failed.
int notCreatedCount(const exporting::ExportProgressSnapshot& snapshot);

// The dialog's own state that decides what it shows.
struct ExportDialogFlags {
    bool completionShown = false;
    bool stopPressed = false;
    bool openingFolder = false;
    std::optional<QString> folderError;
};

struct CompletedFolderRow {
    QString path;
    QString name; // the path's last part; empty when the path ends with a separator
};

struct ExportProgressView {
    QString title;
    bool limitStop = false;
    bool running = false;

    // The progress track (absent after a limit stop).
    double barFraction = 0;
    QString progressLabel;
    QString stageLine; // empty when not running

    // The scrolling section, each absent when empty.
    QString limitHint;
    QString limitCounts;
    QString limitAdvice;
    QString workloadLabel;
    QString stoppingMessage;
    QString elapsedLabel;
    QString rasterLabel;
    QString stoppedMessage;
    QString finalStatus;
    QString outputPath;
    QString completedFoldersLabel; // with the hint below, when there are folders
    QString completedFoldersHint;
    QList<CompletedFolderRow> completedFolders;
    QString folderError;
    QString failuresTitle;
    QString failures; // the first 20 failure lines, an empty line apart

    // Buttons.
    bool showStop = false;
    QString stopLabel;
    bool stopEnabled = false;
    QString closeLabel;
    QString openFolderLabel;
    bool openFolderEnabled = false;
};

inline constexpr int kShownFailureLines = 20;

ExportProgressView exportProgressView(const exporting::ExportProgressSnapshot& snapshot, const ExportDialogFlags& flags);

} // namespace dorvalink::workspace

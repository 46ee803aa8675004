#pragma once

// The modal dialog that covers the main window while an export runs: the run's snapshots shown as a bar
// with a paper plane riding it, the stage line and counts, and once the run has ended its outcome, the
// completed folders and the files that could not be made. A complete success plays the completion sound
// once and lets the plane fly off to the right. The dialog only reads snapshots; it changes the run only
// through the Stop button.

#include "shell/kit/completion_sound.h"
#include "workspace/export_dialog/export_progress_view.h"
#include "workspace/services/workspace_dialogs.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QVariantAnimation;
class QVBoxLayout;

namespace dorvalink::exporting {
class ExportProgressNotifier;
}

namespace dorvalink::workspace {

class ExportProgressBarStrip;
class ExportPlaneTrack;

// The dialog's result when its close button is used ("ExportDialogAction.close").
enum class ExportDialogAction { close };

inline constexpr auto kExportBrandIconAsset = ":/assets/branding/dorvalink-h1.png";
inline constexpr auto kExportPlaneAsset = ":/assets/branding/DV-P2.png";

class ExportProgressDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBodyWidth = 510;
    static constexpr int kBodyHeight = 360;
    static constexpr int kPlaneMoveMs = 500;
    static constexpr int kFlightDelayMs = 500;
    static constexpr int kFlightMs = 967;
    // While a run goes on in one phase, the snapshots it publishes at every stage are shown at most this
    // often: a stage lasts a few milliseconds, and redrawing for each one costs the run more than it tells.
    static constexpr int kRunningRefreshMs = 100;

    explicit ExportProgressDialog(ExportProgressDialogInputs inputs, QWidget* parent = nullptr);
    ~ExportProgressDialog() override;

    // The pause between the filled bar and the plane's take-off (kFlightDelayMs unless changed).
    void setFlightDelay(std::chrono::milliseconds delay);

    const ExportDialogFlags& flags() const { return m_flags; }
    bool completionAnnounced() const { return m_completionAnnounced; }
    bool flightStarted() const { return m_flightStarted; }
    const ExportProgressView& view() const { return m_view; }

Q_SIGNALS:
    // The close button was used: the route closes with ExportDialogAction::close.
    void closeRequested();
    // The completion was announced and the bar filled (tests wait for it).
    void completionShown();
    // The plane's flight ended (or never started).
    void flightFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onSnapshot(const exporting::ExportProgressSnapshot& snapshot);
    void refresh();
    void rebuildFolderRows();
    QWidget* makeFolderRow(const CompletedFolderRow& folder);
    void stopFlight();
    QCoro::Task<void> announceExportCompletion();
    void startPlaneFlight();
    QCoro::Task<void> openFolderFromDialog(QString path);
    void onStopPressed();

    ExportProgressDialogInputs m_inputs;
    QPointer<exporting::ExportProgressNotifier> m_notifier;
    exporting::ExportProgressSnapshot m_snapshot;
    ExportDialogFlags m_flags;
    ExportProgressView m_view;
    std::shared_ptr<shell::CompletionSound> m_completionSound = std::make_shared<shell::CompletionSound>();
    bool m_completionAnnounced = false;
    bool m_flightStarted = false;
    QTimer* m_flightTimer = nullptr;
    QTimer* m_refreshTimer = nullptr;
    QPointer<QWidget> m_flightOverlay;
    QVariantAnimation* m_flightController = nullptr;

    QLabel* m_stoppedIcon = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_track = nullptr;
    ExportProgressBarStrip* m_bar = nullptr;
    ExportPlaneTrack* m_planeTrack = nullptr;
    QLabel* m_progressLabel = nullptr;
    QWidget* m_stageRow = nullptr;
    QWidget* m_stageLabel = nullptr; // at most two lines with an ellipsis
    QScrollArea* m_scroll = nullptr;
    QLabel* m_limitHint = nullptr;
    QLabel* m_limitCounts = nullptr;
    QLabel* m_limitAdvice = nullptr;
    QLabel* m_workload = nullptr;
    QLabel* m_stopping = nullptr;
    QLabel* m_elapsed = nullptr;
    QLabel* m_raster = nullptr;
    QLabel* m_stoppedMessage = nullptr;
    QLabel* m_finalStatus = nullptr;
    QLabel* m_outputPath = nullptr;
    QLabel* m_foldersLabel = nullptr;
    QLabel* m_foldersHint = nullptr;
    QWidget* m_folderRows = nullptr;
    QVBoxLayout* m_folderRowsLayout = nullptr;
    QStringList m_shownFolderPaths;
    bool m_folderOpenEnabled = true;
    QLabel* m_folderError = nullptr;
    QLabel* m_failuresTitle = nullptr;
    QLabel* m_failures = nullptr;
    QPushButton* m_stopButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_openFolderButton = nullptr;
};

} // namespace dorvalink::workspace

#pragma once

#include "export/export_one_output.h"
#include "export/export_progress_notifier.h"
#include "export/export_run.h"
#include "export/export_run_values.h"
#include "export/export_stage_group.h"
#include "export/monotonic_clock.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dorvalink::exporting {

// What the progress reads of the main screen, and the one change it makes there.
struct ExportScreenLink {
    std::function<bool()> isMounted;
    std::function<int()> savedOutputCount;
    std::function<bool()> limitStopShown;
    // Sets the screen's limitStopShown in a state update.
    std::function<void()> showLimitStop;
};

// The progress of one run: builds and publishes snapshots from the run's values, and holds the run's
// stopwatch and the time of its first stop request (both on a monotonic clock). Made by the run once its
// input checks have passed; the stopwatch starts then.
class ExportProgress {
public:
    ExportProgress(ExportRun& run, ExportRunValues& values, ExportScreenLink screen,
                   MonotonicClock clock = steadyClock());

    ExportProgressNotifier& notifier() { return *m_notifier; }
    // The notifier for a listener that may outlive this progress (the progress dialog).
    std::shared_ptr<ExportProgressNotifier> sharedNotifier() const { return m_notifier; }
    std::chrono::microseconds elapsed() const { return m_clock() - m_startedAt; }

    // Publishes a snapshot of the values now. `working` turns into `stopping` once a stop was requested;
    // without a status the held snapshot's status stays.
    void publishProgress(ExportPhase phase = ExportPhase::working, std::optional<QString> status = std::nullopt);
    // The run's 1-second tick: republishes while the run is running, so the elapsed time and the slow-stop
    // notice advance.
    void tickProgress();
    // Notes the time of the first stop request and publishes.
    void noteStopRequested();
    // The dialog's Stop button: asks the run to stop, then notes it.
    void onStopPressed();
    // The stage recorder's listener. Throws JobCancelledException once a stop was requested (also when the
    // screen is gone), which ends the output there; otherwise shows the stage group in the status line.
    void onStageStarted(ExportStageGroup group);
    // Starts one output: its source's file name becomes the current one, and its raster progress counts
    // from 0.
    RasterProgress beginOutput(const QString& sourceFileName);
    // While the next output is made ahead of the one being saved, what it shows waits: its file name, its
    // stage lines and its raster progress are shown in order once the output before it is counted, or
    // dropped with it when the run ends there.
    void holdNextOutput();
    void releaseNextOutput(bool show);
    bool isStopRequested() const { return m_run.stopRequested(); }
    // The batch's progress callback.
    void onBatchProgress() { publishProgress(); }

private:
    bool isMounted() const { return !m_screen.isMounted || m_screen.isMounted(); }
    ExportProgressSnapshot buildSnapshot(ExportPhase phase, std::optional<QString> status) const;
    // Shows at once, or after the release while the next output is held.
    void showOrHold(std::function<void()> show);

    ExportRun& m_run;
    ExportRunValues& m_values;
    ExportScreenLink m_screen;
    MonotonicClock m_clock;
    std::chrono::microseconds m_startedAt;
    std::optional<std::chrono::microseconds> m_stopRequestedAt;
    std::shared_ptr<ExportProgressNotifier> m_notifier;
    std::optional<std::vector<std::function<void()>>> m_heldForNextOutput;
};

} // namespace dorvalink::exporting

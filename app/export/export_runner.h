#pragma once

// One export run below the screen: from a request that passed its checks to the final snapshot. The runner
// owns the run's session (progress, stage recorder, the 1-second tick, input cache, stamp settings and fonts)
// and hands it to every job, so a job still has what it uses when whoever started the run has let go.

#include "engine/fonts/font_fallback.h"
#include "engine/run/pdf_stamp_engine.h"
#include "export/export_progress_notifier.h"
#include "export/export_refusal.h"
#include "export/export_request.h"
#include "export/export_run.h"
#include "export/free_space_check.h"
#include "export/monotonic_clock.h"
#include "export/output_stamper.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace dorvalink::exporting {

struct ExportSession;

// What a run reaches outside itself.
struct ExportRunEnvironment {
    engine::PdfStampEngine engine;
    OutputStamper stamper = stampOutputWithEngine;
    // Draws the next text's stamp while the engine makes the current output; empty draws nothing ahead.
    OutputStampAhead stampAhead = drawStampAheadWithEngine;
    // Free space of a folder's volume; empty asks the system.
    FreeBytesProbe freeBytes;
    QString temporaryFolder;
    MonotonicClock clock = steadyClock();
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    std::chrono::milliseconds tick{1000};
    // Where the selected font and a fallback for the texts are looked up.
    engine::FontFallbackSources fontSources;
};

// What the run tells whoever started it, and asks of them. Every member may be empty: a run without a screen
// (the command-line export) is always "alive" and remembers nothing.
struct ExportRunHooks {
    // False once the screen that started the run has gone: the run then ends quietly at its next check and
    // publishes nothing more.
    std::function<bool()> isAlive;
    // Whether the screen already shows that a processing limit stopped the run, and the change that shows it.
    std::function<bool()> limitStopShown;
    std::function<void()> showLimitStop;
    // After every saved output.
    std::function<void()> onSaved;
    // The font lookups' notices, as they come.
    std::function<void(const engine::FontNoticeUpdate&)> onFontNotice;
    // Awaited before a run that saved PDFs publishes its summary.
    std::function<QCoro::Task<void>()> rememberSettings;
};

// The free-space check before a run: the output folder's and the temporary folder's volumes each need 16 MiB.
// Answers the refusal when one lacks it; a volume whose free space cannot be learned never refuses.
QCoro::Task<std::optional<ExportRefusal>> checkExportFreeSpace(QString outputFolder, QString temporaryFolder,
                                                               FreeBytesProbe probe);

class ExportRunner {
public:
    // Makes the initial snapshot and starts the run's stopwatch and tick. `request` has passed
    // its checks and names an output folder; `run` is the stop flag and counts the caller shares.
    ExportRunner(ExportRequest request, std::shared_ptr<ExportRun> run, ExportRunEnvironment environment,
                 ExportRunHooks hooks);

    // The run's snapshots, for a listener that may outlive the run (the progress dialog).
    std::shared_ptr<ExportProgressNotifier> snapshots() const;
    // Handlers that reach the run only while it exists: the dialog's Stop button (asks the run to stop and
    // notes the time), and the note of a stop asked elsewhere (a window close).
    std::function<void()> stopButtonHandler() const;
    std::function<void()> stopNoticeHandler() const;

    // The batch folder, the pre-flight, the fonts, one job per text and source, the outcome, and the clean-up
    // (tick, stage report, input cache, freed page memory) on every path. A failure after the batch folder
    // step ends in a final snapshot; only a failure of that handling itself propagates, after the clean-up.
    // The task shares the session, so it may outlive this runner.
    QCoro::Task<void> run() const;

private:
    std::shared_ptr<ExportSession> m_session;
};

} // namespace dorvalink::exporting

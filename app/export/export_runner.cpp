/*
 * Takes an export request from its first snapshot to its final one. The constructor builds a
 * shared session with the progress, the stage recorder and the tick; the run then makes the batch
 * folder, measures the sources, loads the fonts and hands one job per text and source to the
 * batch. The steps are coroutines that hold the session, so it lasts through their waits. A stop
 * or a screen that has gone travels up as a cancel exception, and one function turns a failure of
 * the steps into the final phase. Clean-up comes after that, with or without a failure.
 */
#include "export/export_runner.h"

#include "engine/fonts/font_coverage.h"
#include "engine/pdf_errors.h"
#include "export/batch_folder.h"
#include "export/describe_error.h"
#include "export/engine_workload_probe.h"
#include "export/export_batch.h"
#include "export/export_failure_recorder.h"
#include "export/export_progress.h"
#include "export/export_stage_group.h"
#include "export/export_summary.h"
#include "export/export_texts.h"
#include "export/export_workload.h"
#include "export/output_names.h"
#include "localization/app_localizations.h"
#include "localization/korean_translation.h"
#include "platform/page_memory_reuse.h"

#include <QTimer>

namespace dorvalink::exporting {

// Everything one run and its jobs share. The runner's coroutine and every job hold it; the callbacks stored
// inside it (the recorder's listener, the tick, the progress's reads) reach it through weak references only,
// so it never owns itself.
struct ExportSession {
    ExportSession(ExportRequest request, std::shared_ptr<ExportRun> run, ExportRunEnvironment environment,
                  ExportRunHooks hooks)
        : request(std::move(request)), run(std::move(run)), environment(std::move(environment)), hooks(std::move(hooks))
    {
    }

    bool isGone() const { return hooks.isAlive && !hooks.isAlive(); }

    const ExportRequest request;
    const std::shared_ptr<ExportRun> run;
    const ExportRunEnvironment environment;
    const ExportRunHooks hooks;
    ExportRunValues values;
    std::unique_ptr<ExportProgress> progress;
    std::shared_ptr<ExportStageRecorder> recorder;
    std::shared_ptr<engine::PdfInputCache> inputCache = std::make_shared<engine::PdfInputCache>();
    // The source the run keeps parsed from one output to the next.
    std::shared_ptr<engine::KeptStampSource> keptSource = std::make_shared<engine::KeptStampSource>();
    QTimer tick;
    engine::StampSettings stampSettings;
    // Empty until prepareStamp has the results of both font lookups. Jobs take their copy when
    // they stamp, not when they are planned.
    std::optional<engine::PreparedFonts> preparedFonts;
    // Raised by the onSaved callback of the outputs, apart from the run's own completed count. The
    // screen link, the summary and the phase after an error go by this number.
    int saved = 0;
};

namespace {

using SessionRef = std::shared_ptr<ExportSession>;
using WeakSession = std::weak_ptr<ExportSession>;
using shell::translateForState;

// Joins the texts into one string, so that a single font and a single fallback are looked up for
// the whole run. Empty texts are left out: "A", "" and "B" give "A\nB", and a list without text
// gives an empty string.
QString fontTextOf(const QList<data::WatermarkContact>& texts)
{
    QStringList nonEmpty;
    for (const data::WatermarkContact& contact : texts) {
        if (!contact.watermarkText.isEmpty())
            nonEmpty.append(contact.watermarkText);
    }
    return nonEmpty.join(QLatin1Char('\n'));
}

// The last part of the workload label: 300 gives "300 DPI", and 0 gives the translated wording for
// pages that keep their structure.
QString workloadModeText(int dpi)
{
    return dpi > 0 ? QStringLiteral("%1 DPI").arg(dpi) : translateForState(QStringLiteral("원본 유지"));
}

// The limit advice and failure line of a pre-flight refusal; the line names the source and its page.
void notePreflightLimit(ExportRunValues& values, const engine::PdfLimitException& limit)
{
    values.limitAdvice = limitStopAdvice(limit, values.dpi);
    if (const std::optional<QString> line = limitSourceLine(limit)) {
        // Assigned rather than added, since a run ends at its first such refusal. When the limit
        // yields no source line, the count stays 0 and only the advice is set.
        values.preflightFailures = 1;
        values.failureLines.append(*line);
    }
}

// Ends the run's work where it stands when the screen has gone; the clean-up still runs.
void throwWhenGone(const ExportSession& session)
{
    if (session.isGone())
        throw engine::JobCancelledException();
}

// After a wait the run stops when asked to, showing that it stopped.
void throwWhenStopRequested(ExportSession& session)
{
    if (session.run->stopRequested()) {
        session.progress->publishProgress(ExportPhase::stopped);
        throw engine::JobCancelledException();
    }
}

// A font lookup's bytes; its notice goes to the screen as it comes.
QCoro::Task<std::optional<QByteArray>> takeFontBytes(SessionRef session, QCoro::Task<engine::LoadedFontBytes> lookup)
{
    // Both parameters are values, so the coroutine's frame owns the session and the lookup for as
    // long as the wait lasts.
    const engine::LoadedFontBytes loaded = co_await std::move(lookup);
    if (session->hooks.onFontNotice)
        session->hooks.onFontNotice(loaded.notice);
    co_return loaded.bytes;
}

// The selected font and a fallback for what it lacks, then the stamp settings every output shares.
QCoro::Task<void> prepareStamp(SessionRef session)
{
    const QString fontText = fontTextOf(session->request.texts);
    const std::optional<QString> fontPath = session->request.recipe.fontPath;
    // A reference is enough here: it points into the session, which this frame keeps alive across
    // both waits.
    const engine::FontFallbackSources& fontSources = session->environment.fontSources;
    QCoro::Task<std::optional<QByteArray>> loadingPrimary =
        takeFontBytes(session, engine::loadSelectedFontBytes(fontSources, fontPath, fontText));
    const std::optional<QByteArray> primary = co_await std::move(loadingPrimary);
    // The screen may have closed or a stop may have been asked during the lookup. The check for a
    // gone screen comes first because the stop check publishes a snapshot before it throws.
    throwWhenGone(*session);
    throwWhenStopRequested(*session);
    std::optional<engine::FontCoverage> coverage;
    if (primary)
        coverage = engine::loadFontCoverage(*primary);
    // The fallback lookup needs the first font's coverage to know what is lacking, so the two
    // lookups run one after the other. Without a first font the coverage is passed on empty.
    QCoro::Task<std::optional<QByteArray>> loadingFallback =
        takeFontBytes(session, engine::findFallbackFontForText(fontSources, coverage, fontPath, fontText));
    const std::optional<QByteArray> fallback = co_await std::move(loadingFallback);
    throwWhenGone(*session);
    throwWhenStopRequested(*session);

    session->stampSettings = engine::exportStampSettings(session->request.recipe, session->request.openPassword);
    // Filled only after both lookups have passed their checks. Either font may be absent and is
    // then handed over as an empty optional.
    session->preparedFonts.emplace(primary, fallback);
}

// Measures the sources and shows the workload; refuses a source or page over the processing limits.
QCoro::Task<void> measureWorkload(SessionRef session)
{
    ExportRunValues& values = session->values;
    const int dpi = values.dpi;
    session->progress->publishProgress(ExportPhase::working, shell::appLocalizationsOf().stageCheckingPageLimits());
    // A dpi of 0 is this run's mark for pages that keep their structure, so the analysis gets no
    // resolution at all instead of a 0. It also gets a way to ask about a stop, and the predicate
    // holds the run itself rather than a reference to it.
    QCoro::Task<ExportWorkload> measuring = analyzeExportWorkload(
        engineWorkloadProbe(session->environment.engine), session->request.sourcePdfs, session->request.sourcePasswords,
        dpi > 0 ? std::optional(dpi) : std::nullopt, [run = session->run] { return run->stopRequested(); });
    const ExportWorkload workload = co_await std::move(measuring);
    throwWhenGone(*session);

    const int textCount = int(session->request.texts.size());
    // Each page is rasterised once per text: 3 texts over sources with 20 pages together make 60.
    // The label below uses the same product even when nothing is rasterised and this total is 0.
    values.rasterPagesTotal = dpi > 0 ? workload.totalPages * textCount : 0;
    values.workloadLabel = shell::appLocalizationsOf().workloadSummary(
        textCount * workload.totalPages, workload.largestWidthMm, workload.largestHeightMm, workloadModeText(dpi));
    session->progress->publishProgress();
}

// Collects what the stamper needs from the session, for a real output as well as for a stamp drawn
// ahead. It reads the settings and fonts at the moment of the call, so prepareStamp must have
// finished.
OutputStampJob stampJobOf(const ExportSession& session, OutputStampRequest request)
{
    OutputStampJob job;
    job.engine = session.environment.engine;
    job.inputCache = session.inputCache;
    job.keptSource = session.keptSource;
    job.recorder = session.recorder;
    job.settings = session.stampSettings;
    job.preparedFonts = session.preparedFonts;
    job.isStopRequested = [run = session.run] { return run->stopRequested(); };
    job.engineCancel = session.run->engineCancel();
    // Looked up before the request is moved into the job, because the key is the request's own
    // source path. A source without an entry leaves the job's password as it was made.
    const auto password = session.request.sourcePasswords.constFind(request.sourcePath);
    if (password != session.request.sourcePasswords.cend())
        job.sourcePassword = *password;
    job.request = std::move(request);
    return job;
}

// The session and the request are taken by value, so they stay in this frame until the stamper's
// task has ended.
QCoro::Task<QByteArray> stampOneOutput(SessionRef session, OutputStampRequest request)
{
    OutputStampJob job = stampJobOf(*session, std::move(request));
    QCoro::Task<QByteArray> stamping = session->environment.stamper(std::move(job));
    co_return co_await std::move(stamping);
}

// The stamp of a later output's text is drawn on the pool while the engine makes the current output.
void drawStampAhead(const ExportSession& session, const QString& watermarkText)
{
    if (!session.environment.stampAhead)
        return;
    // Only the text is filled in. The settings and fonts come from stampJobOf, the same ones the
    // text's outputs will be stamped with.
    OutputStampRequest request;
    request.watermarkText = watermarkText;
    session.environment.stampAhead(stampJobOf(session, std::move(request)));
}

// Builds the callbacks through which a job reaches the session. Several hold it strongly, which
// closes no cycle as long as the context is kept by the jobs: the session itself knows them only
// by address, as keys of the label map. Storing the context in the session would keep both alive
// for good.
ExportOutputContext outputContextOf(const SessionRef& session)
{
    ExportOutputContext context;
    context.isStopRequested = [run = session->run] { return run->stopRequested(); };
    // The output's raster progress keeps the session too: the stamp run holds it across its waits.
    context.beginOutput = [session](const QString& fileName) -> RasterProgress {
        RasterProgress counting = session->progress->beginOutput(fileName);
        return [session, counting](int pagesDone, int pagesTotal) { counting(pagesDone, pagesTotal); };
    };
    context.stamp = [session](OutputStampRequest request) { return stampOneOutput(session, std::move(request)); };
    context.drawStampAhead = [session](const QString& watermarkText) { drawStampAhead(*session, watermarkText); };
    // The stage receives a raw pointer, so the reference captured here is what keeps the recorder
    // alive for as long as the context exists.
    context.runOutputFinalizeStage = [recorder = session->recorder](StageStep step) {
        return engine::runOptionalStage<void>(recorder.get(), PdfExportStage::outputFinalize, std::move(step));
    };
    context.runDiskWriteStage = [recorder = session->recorder](StageStep step) {
        return engine::runOptionalStage<void>(recorder.get(), PdfExportStage::diskWrite, std::move(step));
    };
    context.writeOptions.freeBytes = session->environment.freeBytes;
    context.onSaved = [session] {
        // Counted before the hook is called, so a saved count read from within the hook already
        // includes this output.
        ++session->saved;
        if (session->hooks.onSaved)
            session->hooks.onSaved();
    };
    return context;
}

// One job per text and source, text by text; each is labelled with the contact's name and the file name. The
// last job of a text starts drawing the next text's stamp before it stamps its own output.
std::vector<ExportJobRef> planJobs(const SessionRef& session)
{
    // A single context serves the whole run; each job's function takes its own copy, and with it a
    // hold on the session.
    const ExportOutputContext context = outputContextOf(session);
    const QList<data::WatermarkContact>& texts = session->request.texts;
    std::vector<ExportJobRef> jobs;
    for (qsizetype t = 0; t < texts.size(); ++t) {
        const data::WatermarkContact& text = texts[t];
        // The batch folder is read without a check because runSteps stores it before the batch is
        // planned. All outputs of one text go into the same folder below it.
        const QString textFolder =
            *session->values.batchFolder + QLatin1Char('/') + outputNameFromText(text.watermarkText);
        const QStringList& sources = session->request.sourcePdfs;
        for (qsizetype s = 0; s < sources.size(); ++s) {
            const QString& source = sources[s];
            const QString fileName = sourceFileNameOf(source);
            std::optional<QString> ahead;
            // With texts A and B and 3 sources, only A's third job carries B as the text to draw
            // ahead. With a single source every job but the last one carries the next text.
            if (s + 1 == sources.size() && t + 1 < texts.size())
                ahead = texts[t + 1].watermarkText;
            ExportJobRef job = makeExportJob(
                textFolder, [context, watermark = text.watermarkText, ahead, textFolder, source, fileName] {
                    if (ahead && context.drawStampAhead)
                        context.drawStampAhead(*ahead);
                    return makeOneOutput(context, watermark, textFolder, source, fileName);
                });
            // The key is the job's address, which does not change when the reference is moved into
            // the list on the next line.
            session->values.jobLabels[job.get()] = text.name + QStringLiteral(" / ") + fileName;
            jobs.push_back(std::move(job));
        }
    }
    return jobs;
}

// Outputs that keep their pages' structure are made one ahead: the engine makes the next one while the
// current one is written and flushed. A rasterising run makes one at a time, so its page memory stays that
// of one output.
ExportLookAhead lookAheadOf(const SessionRef& session)
{
    // At 300 dpi the batch gets an empty look-ahead; at 0 it gets the pair of callbacks below,
    // which do nothing once the session has gone.
    if (session->request.dpi() > 0)
        return {};
    const WeakSession weak = session;
    return {[weak] {
                if (const SessionRef alive = weak.lock())
                    alive->progress->holdNextOutput();
            },
            [weak](bool show) {
                if (const SessionRef alive = weak.lock())
                    alive->progress->releaseNextOutput(show);
            }};
}

QCoro::Task<void> runBatch(SessionRef session)
{
    // Planned only now, when the batch folder is known and the settings and fonts are ready for
    // the first job.
    std::vector<ExportJobRef> jobs = planJobs(session);
    const WeakSession weak = session;
    QCoro::Task<void> batch = runExportBatch(
        session->run, std::move(jobs),
        [weak](const ExportJob& job, std::exception_ptr error) {
            // The failure is noted in the session's values, where publishOutcome later counts the
            // failure lines.
            if (const SessionRef alive = weak.lock())
                recordExportFailure(alive->values, job, error);
        },
        [weak] {
            if (const SessionRef alive = weak.lock())
                alive->progress->onBatchProgress();
        },
        lookAheadOf(session));
    co_await std::move(batch);
    // A screen that went during the batch ends the run here, so the settings are not remembered
    // and no summary is built.
    throwWhenGone(*session);
}

// The final snapshot of a batch that ran.
QCoro::Task<void> publishOutcome(SessionRef session)
{
    // The cases overlap, so their order decides. A stop after 4 of 10 attempts shows as stopped
    // even if all 4 were saved. A stop asked when all 10 had been attempted and none was
    // interrupted does not count as one, and the run gets its normal summary.
    const ExportRun& run = *session->run;
    if (run.limitStopped()) {
        session->progress->publishProgress(ExportPhase::memoryStopped);
    } else if (run.diskFull()) {
        // With 10 planned, 3 completed and 1 failed, a full disk gives the partial phase with 6
        // not attempted. With nothing completed the phase is failed.
        session->progress->publishProgress(run.completed() > 0 ? ExportPhase::partial : ExportPhase::failed,
                                           diskFullStatus(run.completed(), run.failed(), run.notAttempted()));
    } else if (run.wasStopped()) {
        session->progress->publishProgress(ExportPhase::stopped);
    } else if (session->saved > 0) {
        if (session->hooks.rememberSettings) {
            QCoro::Task<void> remembering = session->hooks.rememberSettings();
            co_await std::move(remembering);
            // Remembering the settings is one more wait in which the screen can go, so it is
            // checked again before the summary.
            throwWhenGone(*session);
        }
        // One failure line is enough to turn success into partial: 9 saved with 1 line is partial,
        // 9 saved with none is success.
        const int failures = int(session->values.failureLines.size());
        session->progress->publishProgress(failures > 0 ? ExportPhase::partial : ExportPhase::success,
                                           savedSummaryStatus(session->saved, failures, session->progress->elapsed()));
    } else {
        session->progress->publishProgress(ExportPhase::failed, nothingSavedStatus());
    }
}

QCoro::Task<void> runSteps(SessionRef session)
{
    // The order matters: planJobs needs the batch folder, measureWorkload can refuse the sources
    // before any output is made, and stampJobOf needs what prepareStamp stores. An exception in
    // one step skips the rest and is caught in runSession.
    session->values.batchFolder = createBatchFolder(session->request.outputFolder, session->environment.now());
    session->progress->publishProgress();
    throwWhenStopRequested(*session);

    QCoro::Task<void> measuring = measureWorkload(session);
    co_await std::move(measuring);
    QCoro::Task<void> preparing = prepareStamp(session);
    co_await std::move(preparing);
    QCoro::Task<void> batch = runBatch(session);
    co_await std::move(batch);
    QCoro::Task<void> outcome = publishOutcome(session);
    co_await std::move(outcome);
}

// A failure of the steps ends in a final snapshot by its kind.
void publishFailure(ExportSession& session, const std::exception_ptr& error)
{
    ExportProgress& progress = *session.progress;
    try {
        // Rethrown only to sort it by type. The handlers absorb the original error, so whatever
        // leaves this function was thrown by the handling itself.
        std::rethrow_exception(error);
    } catch (const engine::JobCancelledException&) {
        // A stop met during the pre-flight or the fonts, or a screen that went.
        if (isRunningPhase(progress.notifier().value().phase))
            progress.publishProgress(ExportPhase::stopped);
    } catch (const engine::PdfLimitException& limit) {
        // The advice and the failure line must be in the values before the snapshot is published,
        // or it would come out without them.
        notePreflightLimit(session.values, limit);
        progress.publishProgress(ExportPhase::preflightBlocked);
    } catch (...) {
        const ExportRun& run = *session.run;
        if (engine::isOutOfSpaceError(error)) {
            // The not-attempted count starts from the session's planned number. The run's own is
            // still 0 until the batch sets it, so with ten outputs an error before the batch gives
            // 10 - 0 = 10 here, where notAttempted() would give 0.
            progress.publishProgress(phaseBySaved(session.saved),
                                     diskFullStatus(run.completed(), run.failed(),
                                                    session.values.planned - run.attempted()));
        } else {
            progress.publishProgress(phaseBySaved(session.saved),
                                     runErrorStatus(describeError(error), session.saved));
        }
    }
}

void cleanUp(ExportSession& session)
{
    const ExportRun& run = *session.run;
    const int planned = session.values.planned;
    // Stopped before anything else, so that no later tick reaches the progress after the final
    // snapshot.
    session.tick.stop();
    // Uses the session's planned count for the same reason as publishFailure: a run that ended
    // before its batch still reports all its outputs as not attempted.
    session.recorder->finishReport(run.completed(), run.failed(), planned, planned - run.attempted());
    engine::clearInputCache(*session.inputCache);
    // Hand the pages' memory back once the run is over; the next run reuses what stays.
    platform::releaseFreedPageMemory();
}

QCoro::Task<void> runSession(SessionRef session)
{
    // Two nested tries keep two kinds of error apart: the inner one catches a failure of the
    // steps, the outer one an error thrown while that failure is being published. Both are stored
    // and handled after their catch blocks, because C++ allows no co_await inside a handler and
    // the kept source must still be released.
    std::exception_ptr unhandled;
    try {
        std::exception_ptr failure;
        try {
            QCoro::Task<void> steps = runSteps(session);
            co_await std::move(steps);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            publishFailure(*session, failure);
    } catch (...) {
        unhandled = std::current_exception();
    }
    cleanUp(*session);
    // After the final snapshot: the engine's disposal of the kept parse delays no screen.
    QCoro::Task<void> releasing = session->keptSource->release();
    co_await std::move(releasing);
    if (unhandled)
        std::rethrow_exception(unhandled);
}

// Gives the progress its view of the screen. The saved count goes through a weak reference because
// the session owns the progress, and a strong one would keep the session alive through itself; a
// session that has gone reads as 0. The hooks are passed on as they are, empty ones included.
ExportScreenLink screenLinkOf(const WeakSession& weak, const ExportRunHooks& hooks)
{
    ExportScreenLink link;
    link.isMounted = hooks.isAlive;
    link.savedOutputCount = [weak] {
        const SessionRef alive = weak.lock();
        return alive ? alive->saved : 0;
    };
    link.limitStopShown = hooks.limitStopShown;
    link.showLimitStop = hooks.showLimitStop;
    return link;
}

} // namespace

QCoro::Task<std::optional<ExportRefusal>> checkExportFreeSpace(QString outputFolder, QString temporaryFolder,
                                                               FreeBytesProbe probe)
{
    bool diskFull = false;
    try {
        const QStringList folders{outputFolder, temporaryFolder};
        QCoro::Task<void> checking = ensureFreeSpace(folders, kMinFreeBytes, std::move(probe));
        co_await std::move(checking);
    } catch (const engine::DiskFullException&) {
        // Only a full disk becomes a refusal. Any other exception from the check goes on to
        // whoever awaits it.
        diskFull = true;
    }
    co_return diskFull ? std::optional(freeSpaceRefusal()) : std::nullopt;
}

ExportRunner::ExportRunner(ExportRequest request, std::shared_ptr<ExportRun> run, ExportRunEnvironment environment,
                           ExportRunHooks hooks)
    : m_session(std::make_shared<ExportSession>(std::move(request), std::move(run), std::move(environment),
                                                std::move(hooks)))
{
    // The session has to sit in its shared pointer before this point, since the weak references
    // handed out below are made from it.
    ExportSession& session = *m_session;
    const WeakSession weak = m_session;
    // Set before the progress and the recorder are made, because the progress is given these
    // values and the recorder the resolution.
    session.values.planned = int(session.request.plan().outputCount());
    session.values.dpi = session.request.dpi();
    session.progress = std::make_unique<ExportProgress>(*session.run, session.values, screenLinkOf(weak, session.hooks),
                                                        session.environment.clock);
    session.recorder = std::make_shared<ExportStageRecorder>(session.values.dpi, [weak](PdfExportStage stage) {
        const SessionRef alive = weak.lock();
        // A stage that begins after the session has gone has no progress to report to, so the job
        // is ended as if it had been cancelled.
        if (!alive)
            throw engine::JobCancelledException();
        alive->progress->onStageStarted(exportStageGroupOf(stage));
    });
    session.tick.setInterval(session.environment.tick);
    QObject::connect(&session.tick, &QTimer::timeout, [weak] {
        if (const SessionRef alive = weak.lock())
            alive->progress->tickProgress();
    });
    // Started last, when everything a tick reaches is in place. It runs from construction on, not
    // from the call of run().
    session.tick.start();
}

std::shared_ptr<ExportProgressNotifier> ExportRunner::snapshots() const
{
    return m_session->progress->sharedNotifier();
}

std::function<void()> ExportRunner::stopButtonHandler() const
{
    return [weak = WeakSession(m_session)] {
        if (const SessionRef alive = weak.lock())
            alive->progress->onStopPressed();
    };
}

std::function<void()> ExportRunner::stopNoticeHandler() const
{
    return [weak = WeakSession(m_session)] {
        if (const SessionRef alive = weak.lock())
            alive->progress->noteStopRequested();
    };
}

QCoro::Task<void> ExportRunner::run() const
{
    // Each call works on this same session, whose tick and input cache the clean-up ends, so a
    // runner serves one run.
    return runSession(m_session);
}

} // namespace dorvalink::exporting

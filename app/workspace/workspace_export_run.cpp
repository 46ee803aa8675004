// One export run: the checks before anything is written, the progress dialog, the batch folder, the
// pre-flight, the fonts, one job per text and source, the outcome and the clean-up.
//
// Everything the run's jobs and callbacks share lives in one ExportSession owned by the run's frame and by
// every job, so a job still has what it uses when the screen has gone meanwhile.

#include "workspace/workspace_screen_state.h"

#include "common/errors.h"
#include "engine/fonts/font_coverage.h"
#include "engine/pdf_errors.h"
#include "engine/stamp_settings.h"
#include "export/batch_folder.h"
#include "export/describe_error.h"
#include "export/engine_workload_probe.h"
#include "export/export_batch.h"
#include "export/export_failure_recorder.h"
#include "export/export_plan.h"
#include "export/export_progress.h"
#include "export/export_stage_group.h"
#include "export/export_summary.h"
#include "export/export_texts.h"
#include "export/export_workload.h"
#include "export/free_space_check.h"
#include "export/output_name_check.h"
#include "export/output_names.h"
#include "localization/app_localizations.h"
#include "localization/korean_translation.h"
#include "platform/page_memory_reuse.h"

#include <QFileInfo>

#include <algorithm>

namespace dorvalink::workspace {

namespace {

using shell::translateForState;

struct ExportSession {
    std::shared_ptr<exporting::ExportRun> run;
    exporting::ExportRunValues values;
    std::unique_ptr<exporting::ExportProgress> progress;
    std::shared_ptr<exporting::ExportStageRecorder> recorder;
    std::shared_ptr<engine::PdfInputCache> inputCache = std::make_shared<engine::PdfInputCache>();
    std::shared_ptr<engine::KeptStampSource> keptSource = std::make_shared<engine::KeptStampSource>();
    std::unique_ptr<QTimer> tick;
    engine::PdfStampEngine engine;
    OutputStamper stamper;
    QHash<QString, QString> passwords;
    engine::StampSettings stampSettings;
    std::optional<engine::PreparedFonts> preparedFonts;
    // Outputs saved by this run, counted also once the screen has gone.
    int saved = 0;
};

QString firstBlankTextOwner(const QList<data::WatermarkContact>& texts)
{
    for (const data::WatermarkContact& contact : texts) {
        if (contact.watermarkText.trimmed().isEmpty())
            return contact.name;
    }
    return {};
}

bool hasBlankText(const QList<data::WatermarkContact>& texts)
{
    return std::any_of(texts.begin(), texts.end(),
                       [](const data::WatermarkContact& c) { return c.watermarkText.trimmed().isEmpty(); });
}

QStringList watermarkTextsOf(const QList<data::WatermarkContact>& texts)
{
    QStringList list;
    for (const data::WatermarkContact& contact : texts)
        list.append(contact.watermarkText);
    return list;
}

QString fontTextOf(const QList<data::WatermarkContact>& texts)
{
    QStringList nonEmpty;
    for (const data::WatermarkContact& contact : texts) {
        if (!contact.watermarkText.isEmpty())
            nonEmpty.append(contact.watermarkText);
    }
    return nonEmpty.join(QLatin1Char('\n'));
}

QString workloadModeText(int dpi)
{
    return dpi > 0 ? QStringLiteral("%1 DPI").arg(dpi) : translateForState(QStringLiteral("원본 유지"));
}

// The limit advice and failure line of a pre-flight refusal; the line names the source and its page.
void notePreflightLimit(exporting::ExportRunValues& values, const engine::PdfLimitException& limit)
{
    values.limitAdvice = exporting::limitStopAdvice(limit, values.dpi);
    if (const std::optional<QString> line = exporting::limitSourceLine(limit)) {
        values.preflightFailures = 1;
        values.failureLines.append(*line);
    }
}

} // namespace

QCoro::Task<void> WorkspaceScreenState::runExport(std::shared_ptr<exporting::ExportRun> run,
                                                  SharedPromise<void> completer)
{
    using exporting::ExportPhase;
    const QPointer<WorkspaceScreenState> state = self();

    const QList<data::WatermarkContact> texts = taskWatermarks();
    const QStringList pdfs = sourcePdfPaths;
    QHash<QString, QString> passwords;
    for (auto it = sourcePdfPasswords.cbegin(); it != sourcePdfPasswords.cend(); ++it)
        passwords.insert(it.key(), it.value());
    const int dpi = rasterizePages ? rasterDpi : 0;

    // 1. Plan.
    const exporting::ExportPlan plan{int(pdfs.size()), int(texts.size())};
    if (!plan.isRunnable()) {
        const QString message =
            plan.exceedsLimit()
                ? QStringLiteral("예상 결과 %1개가 작업당 최대 500개를 초과합니다. PDF 또는 워터마크 선택을 줄여 여러 "
                                 "작업으로 나눠주세요. 선택한 항목은 유지됩니다.")
                      .arg(plan.outputCount())
                : QStringLiteral("PDF와 워터마크를 각각 하나 이상 선택해주세요.");
        QCoro::Task<void> shown = showMessageDialog(translateForState(message));
        co_await std::move(shown);
        co_return;
    }
    // 2. Every text has something to stamp.
    if (hasBlankText(texts)) {
        QCoro::Task<void> shown = showMessageDialog(
            translateForState(firstBlankTextOwner(texts) + QStringLiteral("의 워터마크 문구를 입력해주세요.")));
        co_await std::move(shown);
        co_return;
    }
    // 3. A required open password is given.
    if (protectPdf && requireOpenPassword && openPasswordController.text().isEmpty()) {
        QCoro::Task<void> shown = showMessageDialog(translateForState(QStringLiteral("PDF 열기 암호를 입력해주세요.")));
        co_await std::move(shown);
        co_return;
    }
    // 4. An output folder that exists.
    if (!outputDirectory || !QFileInfo(*outputDirectory).isDir()) {
        outputDirectory.reset();
        QCoro::Task<void> choosing = chooseOutputFolder();
        co_await std::move(choosing);
        if (!mounted(state) || run->stopRequested() || !outputDirectory)
            co_return;
    }
    // 5. Every name the run will write fits.
    std::optional<QString> nameProblem;
    try {
        exporting::checkOutputNames(watermarkTextsOf(texts), pdfs);
    } catch (const FormatError& error) {
        nameProblem = error.message();
    }
    if (nameProblem) {
        QCoro::Task<void> shown = showMessageDialog(
            translateForState(*nameProblem + QStringLiteral("\n출력 전에 문구 또는 저장 위치를 고쳐주세요.")));
        co_await std::move(shown);
        co_return;
    }
    // 6. Room in the output folder and in the temporary folder.
    bool diskFull = false;
    try {
        const QStringList folders{*outputDirectory, m_services.temporaryFolder()};
        QCoro::Task<void> checking = exporting::ensureFreeSpace(folders, exporting::kMinFreeBytes, m_services.freeBytes);
        co_await std::move(checking);
    } catch (const engine::DiskFullException&) {
        diskFull = true;
    }
    if (diskFull) {
        if (mounted(state)) {
            QCoro::Task<void> shown = showMessageDialog(translateForState(
                QStringLiteral("저장 공간이 부족하여 작업을 중단했습니다. 이미 저장된 PDF는 유지됩니다.")));
            co_await std::move(shown);
        }
        co_return;
    }
    if (!mounted(state) || run->stopRequested())
        co_return;

    // 7. Progress and the dialog.
    const auto session = std::make_shared<ExportSession>();
    ExportSession* const shared = session.get();
    session->run = run;
    session->engine = stampEngine;
    session->stamper = m_services.stampOutput;
    session->passwords = passwords;
    session->values.planned = int(plan.outputCount());
    session->values.dpi = dpi;
    exporting::ExportScreenLink link;
    link.isMounted = [state] { return mounted(state); };
    link.savedOutputCount = [state, shared] { return mounted(state) ? state->exportSavedCount : shared->saved; };
    link.limitStopShown = [state] { return mounted(state) && state->exportLimitStopped; };
    link.showLimitStop = [state] {
        if (mounted(state))
            state->rebuild(WorkspaceConcern::exporting | WorkspaceConcern::preview,
                           [&] { state->exportLimitStopped = true; });
    };
    session->progress = std::make_unique<exporting::ExportProgress>(*run, session->values, link, m_services.clock);
    exportStopCallback = [weak = std::weak_ptr<ExportSession>(session)] {
        if (const auto alive = weak.lock())
            alive->progress->noteStopRequested();
    };
    session->recorder = std::make_shared<exporting::ExportStageRecorder>(dpi, [shared](exporting::PdfExportStage stage) {
        shared->progress->onStageStarted(exporting::exportStageGroupOf(stage));
    });
    session->tick = std::make_unique<QTimer>();
    session->tick->setInterval(m_services.exportTick);
    QObject::connect(session->tick.get(), &QTimer::timeout, [shared] { shared->progress->tickProgress(); });
    session->tick->start();

    ExportProgressDialogInputs dialogInputs;
    dialogInputs.snapshots = session->progress->sharedNotifier();
    dialogInputs.onStop = [weak = std::weak_ptr<ExportSession>(session)] {
        if (const auto alive = weak.lock())
            alive->progress->onStopPressed();
    };
    dialogInputs.openFolder = [launcher = m_services.launcher](QString folderPath) {
        return exporting::openOutputFolder(std::move(folderPath), launcher);
    };
    const ExportProgressDialogHandle dialog = m_services.dialogs->showExportProgress(std::move(dialogInputs));
    m_exportDialog = dialog;

    exporting::ExportProgress& progress = *session->progress;
    exporting::ExportRunValues& values = session->values;
    std::exception_ptr unhandled;
    try {
        try {
            // 8. Batch folder.
            values.batchFolder = exporting::createBatchFolder(outputDirectory, m_services.now());
            progress.publishProgress();
            if (run->stopRequested()) {
                progress.publishProgress(ExportPhase::stopped);
                throw engine::JobCancelledException(); // straight to the clean-up, nothing more to publish
            }

            // 9. Pre-flight.
            progress.publishProgress(ExportPhase::working, shell::appLocalizationsOf().stageCheckingPageLimits());
            QCoro::Task<exporting::ExportWorkload> measuring = exporting::analyzeExportWorkload(
                exporting::engineWorkloadProbe(stampEngine), pdfs, passwords,
                dpi > 0 ? std::optional(dpi) : std::nullopt, [run] { return run->stopRequested(); });
            const exporting::ExportWorkload workload = co_await std::move(measuring);
            if (!mounted(state))
                throw engine::JobCancelledException();

            // 10. Workload.
            values.rasterPagesTotal = dpi > 0 ? workload.totalPages * int(texts.size()) : 0;
            values.workloadLabel = shell::appLocalizationsOf().workloadSummary(
                int(texts.size()) * workload.totalPages, workload.largestWidthMm, workload.largestHeightMm,
                workloadModeText(dpi));
            progress.publishProgress();

            // 11. Fonts.
            const QString fontText = fontTextOf(texts);
            const std::optional<QString> selectedFont = fontPath;
            QCoro::Task<std::optional<QByteArray>> loadingPrimary = loadSelectedFontBytes(selectedFont, fontText);
            const std::optional<QByteArray> primary = co_await std::move(loadingPrimary);
            if (!mounted(state))
                throw engine::JobCancelledException();
            if (run->stopRequested()) {
                progress.publishProgress(ExportPhase::stopped);
                throw engine::JobCancelledException();
            }
            std::optional<engine::FontCoverage> coverage;
            if (primary)
                coverage = engine::loadFontCoverage(*primary);
            QCoro::Task<std::optional<QByteArray>> loadingFallback =
                findFallbackFontForText(coverage, selectedFont, fontText);
            const std::optional<QByteArray> fallback = co_await std::move(loadingFallback);
            if (!mounted(state))
                throw engine::JobCancelledException();
            if (run->stopRequested()) {
                progress.publishProgress(ExportPhase::stopped);
                throw engine::JobCancelledException();
            }

            // 12. Stamp settings.
            session->stampSettings = engine::exportStampSettings(buildWatermarkSettings(), openPasswordController.text());
            session->preparedFonts.emplace(primary, fallback);

            // 13. Jobs, text by text.
            exporting::ExportOutputContext context;
            context.isStopRequested = [run] { return run->stopRequested(); };
            context.beginOutput = [shared](const QString& fileName) { return shared->progress->beginOutput(fileName); };
            context.stamp = [session](exporting::OutputStampRequest request) {
                OutputStampJob job;
                job.engine = session->engine;
                job.inputCache = session->inputCache;
                job.keptSource = session->keptSource;
                job.recorder = session->recorder;
                job.settings = session->stampSettings;
                job.preparedFonts = session->preparedFonts;
                job.isStopRequested = [run = session->run] { return run->stopRequested(); };
                job.engineCancel = session->run->engineCancel();
                const auto password = session->passwords.constFind(request.sourcePath);
                if (password != session->passwords.cend())
                    job.sourcePassword = *password;
                job.request = std::move(request);
                return session->stamper(std::move(job));
            };
            context.runOutputFinalizeStage = [recorder = session->recorder](exporting::StageStep step) {
                return engine::runOptionalStage<void>(recorder.get(), exporting::PdfExportStage::outputFinalize,
                                                     std::move(step));
            };
            context.runDiskWriteStage = [recorder = session->recorder](exporting::StageStep step) {
                return engine::runOptionalStage<void>(recorder.get(), exporting::PdfExportStage::diskWrite,
                                                     std::move(step));
            };
            context.writeOptions.freeBytes = m_services.freeBytes;
            context.onSaved = [state, shared] {
                ++shared->saved;
                if (mounted(state))
                    state->rebuild(WorkspaceConcern::exporting, [&] { ++state->exportSavedCount; });
            };

            std::vector<exporting::ExportJobRef> jobs;
            for (const data::WatermarkContact& text : texts) {
                const QString textFolder = *values.batchFolder + QLatin1Char('/')
                                           + exporting::outputNameFromText(text.watermarkText);
                for (const QString& source : pdfs) {
                    const QString fileName = exporting::sourceFileNameOf(source);
                    exporting::ExportJobRef job = exporting::makeExportJob(
                        textFolder, [context, watermark = text.watermarkText, textFolder, source, fileName] {
                            return exporting::exportOneOutput(context, watermark, textFolder, source, fileName);
                        });
                    values.jobLabels[job.get()] = text.name + QStringLiteral(" / ") + fileName;
                    jobs.push_back(std::move(job));
                }
            }

            // 14. The batch.
            QCoro::Task<void> batch = exporting::runExportBatch(
                run, std::move(jobs),
                [session](const exporting::ExportJob& job, std::exception_ptr error) {
                    exporting::recordExportFailure(session->values, job, error);
                },
                [shared] { shared->progress->onBatchProgress(); });
            co_await std::move(batch);
            if (!mounted(state))
                throw engine::JobCancelledException();

            // 15. Outcome.
            const int saved = exportSavedCount;
            if (run->limitStopped()) {
                progress.publishProgress(ExportPhase::memoryStopped);
            } else if (run->diskFull()) {
                progress.publishProgress(
                    run->completed() > 0 ? ExportPhase::partial : ExportPhase::failed,
                    exporting::diskFullStatus(run->completed(), run->failed(), run->notAttempted()));
            } else if (run->wasStopped()) {
                progress.publishProgress(ExportPhase::stopped);
            } else if (saved > 0) {
                QCoro::Task<void> remembering = rememberLastExportSettings();
                co_await std::move(remembering);
                if (!mounted(state))
                    throw engine::JobCancelledException();
                const int failures = int(values.failureLines.size());
                progress.publishProgress(failures > 0 ? ExportPhase::partial : ExportPhase::success,
                                         exporting::savedSummaryStatus(saved, failures, progress.elapsed()));
            } else {
                progress.publishProgress(ExportPhase::failed, exporting::nothingSavedStatus());
            }
        } catch (const engine::JobCancelledException&) {
            // A stop met during the pre-flight or the fonts; the checks above end here quietly too.
            if (exporting::isRunningPhase(progress.notifier().value().phase))
                progress.publishProgress(ExportPhase::stopped);
        } catch (const engine::PdfLimitException& limit) {
            notePreflightLimit(values, limit);
            progress.publishProgress(ExportPhase::preflightBlocked);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            const int saved = state ? exportSavedCount : session->saved;
            if (engine::isOutOfSpaceError(error)) {
                progress.publishProgress(exporting::phaseBySaved(saved),
                                         exporting::diskFullStatus(run->completed(), run->failed(),
                                                                   values.planned - run->attempted()));
            } else {
                progress.publishProgress(exporting::phaseBySaved(saved),
                                         exporting::runErrorStatus(exporting::describeError(error), saved));
            }
        }
    } catch (...) {
        unhandled = std::current_exception();
    }

    // 16. Clean-up, on every path once the dialog is open.
    session->tick->stop();
    session->recorder->finishReport(run->completed(), run->failed(), values.planned, values.planned - run->attempted());
    engine::clearInputCache(*session->inputCache);
    session->keptSource->drop();
    if (state)
        exportStopCallback = nullptr;
    completer.resolve();
    if (mounted(state)) {
        SharedPromise<void> closed = dialog.closed;
        co_await closed;
    }
    if (state)
        m_exportDialog.reset();
    session->progress->notifier().dispose();
    // Hand the pages' memory back once the run is over; the next run reuses what stays.
    platform::releaseFreedPageMemory();
    if (unhandled)
        std::rethrow_exception(unhandled);
}

} // namespace dorvalink::workspace

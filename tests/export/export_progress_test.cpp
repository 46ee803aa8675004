/*
 * Checks how ExportProgress turns the state of a run into the snapshots its notifier publishes.
 * The progress reads the ExportRun, the ExportRunValues, the screen callbacks and a clock, which
 * Fixture owns and the tests change directly between calls. Publishing, stage starts, page counts
 * and batch reports come in through its methods, and the tests read the result from the notifier
 * or count its signals. The rest covers the rules around that path: stopping, ended runs, held
 * outputs, status language and the grouping of stages.
 */
#include "engine/pdf_errors.h"
#include "export/export_batch.h"
#include "export/export_progress.h"
#include "export/export_texts.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "support/run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::exporting;
using namespace std::chrono_literals;
using dorvalink::test::runTask;

namespace {

// The parts of the main screen the progress reads and writes.
struct FakeScreen {
    bool mounted = true;
    int saved = 0;
    bool limitStopShown = false;
    int limitStopUpdates = 0;

    // The callbacks capture this, so the screen must not move while a progress uses the link.
    ExportScreenLink link()
    {
        return {[this] { return mounted; }, [this] { return saved; }, [this] { return limitStopShown; },
                [this] {
                    // Setting the flag here is what lets the progress see that the notice is
                    // already up and skip a second update.
                    limitStopShown = true;
                    ++limitStopUpdates;
                }};
    }
};

struct Fixture {
    std::shared_ptr<ExportRun> run = std::make_shared<ExportRun>();
    ExportRunValues values;
    FakeScreen screen;
    // The clock moves only when a test moves it. It starts at 5 s rather than 0, so elapsed time
    // has to be a difference from the start.
    std::chrono::microseconds now{5'000'000};
    // Declared last so it is destroyed first, while the run, values and screen it refers to still
    // exist.
    std::unique_ptr<ExportProgress> progress;

    explicit Fixture(int planned = 4)
    {
        // The values are filled in before the progress is built, because its initial snapshot
        // already carries the planned count.
        values.planned = planned;
        values.dpi = 300;
        // The clock lambda and the screen link point into this object, so a Fixture must not be
        // copied or moved.
        progress = std::make_unique<ExportProgress>(*run, values, screen.link(), [this] { return now; });
    }
    const ExportProgressSnapshot& held() { return progress->notifier().value(); }
};

} // namespace

TEST(ExportProgressTest, StartsWithTheInitialSnapshot)
{
    Fixture f(6);
    EXPECT_EQ(f.held(), ExportProgressSnapshot::initial(6));
    EXPECT_EQ(exportPhaseText(ExportPhase::preflightBlocked), QStringLiteral("ExportPhase.preflightBlocked"));
}

TEST(ExportProgressTest, SnapshotCarriesTheRunValuesOfTheMoment)
{
    Fixture f;
    f.values.batchFolder = QStringLiteral("/out/dorvalink_x");
    f.values.workloadLabel = QStringLiteral("총 4페이지");
    f.values.failureLines = {QStringLiteral("A / a.pdf: x")};
    f.values.preflightFailures = 1;
    f.values.rasterPagesTotal = 8;
    f.values.limitAdvice = QStringLiteral("advice");
    f.screen.saved = 2;
    // One microsecond short of three seconds: elapsed seconds are cut down to 2, not rounded up to
    // 3.
    f.now += 2'999'999us;
    f.progress->publishProgress(ExportPhase::working, QStringLiteral("status"));

    ExportProgressSnapshot expected = ExportProgressSnapshot::initial(4);
    expected.saved = 2;
    expected.status = QStringLiteral("status");
    expected.outputFolderPath = QStringLiteral("/out/dorvalink_x");
    expected.failures = {QStringLiteral("A / a.pdf: x")};
    expected.workloadLabel = QStringLiteral("총 4페이지");
    // The count is 1 although no job has run, so failures from before the batch are included.
    expected.failed = 1;
    expected.dpi = 300;
    expected.rasterPagesTotal = 8;
    expected.elapsedSeconds = 2;
    expected.limitAdvice = QStringLiteral("advice");
    EXPECT_EQ(f.held(), expected);
}

TEST(ExportProgressTest, PhaseAndStatusRules)
{
    Fixture f;
    QSignalSpy published(&f.progress->notifier(), &ExportProgressNotifier::published);
    f.progress->publishProgress(ExportPhase::working, QStringLiteral("PDF 여는 중"));
    // Without arguments the last phase and status are published again.
    f.progress->publishProgress();
    EXPECT_EQ(f.held().phase, ExportPhase::working);
    EXPECT_EQ(f.held().status, QStringLiteral("PDF 여는 중"));

    f.progress->onStopPressed();
    EXPECT_TRUE(f.run->stopRequested());
    EXPECT_EQ(f.held().phase, ExportPhase::stopping);

    // Ending the run changes the phase but keeps the last status, since none is passed.
    f.progress->publishProgress(ExportPhase::stopped);
    EXPECT_EQ(f.held().phase, ExportPhase::stopped);
    EXPECT_EQ(f.held().status, QStringLiteral("PDF 여는 중"));
    // Two publishes, the stop press and the end make four; the count must stay there for the rest
    // of the test.
    EXPECT_EQ(published.count(), 4);

    // Once ended, the tick no longer publishes.
    f.progress->tickProgress();
    EXPECT_EQ(published.count(), 4);

    // Nothing is published for a screen that is gone, nor after the notifier is disposed.
    f.screen.mounted = false;
    f.progress->publishProgress(ExportPhase::failed);
    // The screen is back, so only the disposed notifier can hold back the next publish.
    f.screen.mounted = true;
    f.progress->notifier().dispose();
    f.progress->publishProgress(ExportPhase::failed);
    EXPECT_EQ(published.count(), 4);
    EXPECT_EQ(f.held().phase, ExportPhase::stopped);
}

TEST(ExportProgressTest, StopTurnsSlowThreeSecondsAfterTheFirstRequest)
{
    Fixture f;
    f.progress->noteStopRequested();
    f.now += 100ms;
    f.progress->noteStopRequested(); // a second request keeps the first time
    // The first tick comes 100 + 2800 ms = 2.9 s after the first request, just under the limit.
    // One more second makes 3.9 s, which turns stopSlow on, while elapsed time shows 3 whole
    // seconds.
    f.now += 2'800ms;
    f.progress->tickProgress();
    EXPECT_FALSE(f.held().stopSlow);
    f.now += 1s;
    f.progress->tickProgress();
    EXPECT_TRUE(f.held().stopSlow);
    EXPECT_EQ(f.held().elapsedSeconds, 3);
}

TEST(ExportProgressTest, StageStartAfterStopEndsTheOutputEvenWithoutScreen)
{
    Fixture f;
    f.values.currentFileName = QStringLiteral("report.pdf");
    f.progress->onStageStarted(ExportStageGroup::security);
    // The status joins the current file name and the label of the stage's group.
    EXPECT_EQ(f.held().status, QStringLiteral("report.pdf · 보안 설정 저장 중"));

    // With no screen nothing can be published, but the stop check must still throw, or the output
    // would go on working after the stop.
    f.screen.mounted = false;
    f.run->requestStop();
    EXPECT_THROW(f.progress->onStageStarted(ExportStageGroup::open), engine::JobCancelledException);
}

TEST(ExportProgressTest, StageLinesStopOnceTheRunHasEnded)
{
    Fixture f;
    f.progress->publishProgress(ExportPhase::failed, QStringLiteral("final"));
    // A late stage start must not overwrite the closing status once an end phase is published.
    f.progress->onStageStarted(ExportStageGroup::save);
    EXPECT_EQ(f.held().status, QStringLiteral("final"));
}

TEST(ExportProgressTest, StageLinesAreInTheUiLanguage)
{
    shell::LocaleController english;
    english.setLocale(QLocale(QLocale::English));
    // Makes this controller the one the labels are taken from while the scope lives. It is
    // declared after the controller, so it is gone before the controller is destroyed.
    const shell::ScopedSettingsService<shell::LocaleController> scope(&english);
    Fixture f;
    f.values.currentFileName = QStringLiteral("report.pdf");
    f.progress->onStageStarted(ExportStageGroup::compress);
    EXPECT_EQ(f.held().status, QStringLiteral("report.pdf · Compressing images"));
}

TEST(ExportProgressTest, RasterProgressCountsDeltasPerOutput)
{
    Fixture f;
    RasterProgress first = f.progress->beginOutput(QStringLiteral("a.pdf"));
    EXPECT_EQ(f.values.currentFileName, QStringLiteral("a.pdf"));
    // Each call reports the pages done so far in this output, so only the growth is added: 3, then
    // 4, then 3, giving 10.
    for (const int done : {3, 7, 10})
        first(done, 10);
    EXPECT_EQ(f.values.rasterPagesDone, 10);
    RasterProgress second = f.progress->beginOutput(QStringLiteral("b.pdf"));
    // A new output counts from zero again, so its 2 pages add to the 10 already there. Comparing
    // with the first output's 10 would give a wrong difference.
    second(2, 5);
    EXPECT_EQ(f.values.rasterPagesDone, 12);
    EXPECT_EQ(f.held().rasterPagesDone, 12);
    EXPECT_EQ(f.held().status, QStringLiteral("b.pdf · 이미지화 준비·처리 중"));
}

TEST(ExportProgressTest, WhatTheNextOutputShowsWaitsUntilTheOneBeforeIsCounted)
{
    for (const bool show : {true, false}) {
        SCOPED_TRACE(show ? "shown after the release" : "dropped with the run's end");
        Fixture f;
        QStringList statuses;
        QObject::connect(&f.progress->notifier(), &ExportProgressNotifier::published,
                         [&statuses](const ExportProgressSnapshot& snapshot) { statuses.append(*snapshot.status); });
        f.progress->beginOutput(QStringLiteral("a.pdf"));
        f.progress->onStageStarted(ExportStageGroup::save);

        // From here until the release, a new output's name and stage line are kept aside, so the
        // batch report still shows the output it is counting.
        f.progress->holdNextOutput();
        f.progress->beginOutput(QStringLiteral("b.pdf"));
        f.progress->onStageStarted(ExportStageGroup::security);
        f.progress->onBatchProgress(); // the output before is counted
        EXPECT_EQ(f.values.currentFileName, QStringLiteral("a.pdf"));
        // With true the held name and line take effect and are published; with false both are
        // dropped and a.pdf stays current.
        f.progress->releaseNextOutput(show);

        // Beginning an output publishes nothing. The two a.pdf lines come from its save stage and
        // from the batch report made during the hold.
        QStringList expected{QStringLiteral("a.pdf · PDF 저장 중"), QStringLiteral("a.pdf · PDF 저장 중")};
        if (show)
            expected.append(QStringLiteral("b.pdf · 보안 설정 저장 중"));
        EXPECT_EQ(statuses, expected);
        EXPECT_EQ(f.values.currentFileName, show ? QStringLiteral("b.pdf") : QStringLiteral("a.pdf"));

        // A stop still ends the held output's stage at once.
        f.progress->holdNextOutput();
        f.run->requestStop();
        EXPECT_THROW(f.progress->onStageStarted(ExportStageGroup::open), engine::JobCancelledException);
        f.progress->releaseNextOutput(false);
    }
}

TEST(ExportProgressTest, LimitStopIsShownOnTheScreenOnce)
{
    Fixture f;
    f.progress->publishProgress(ExportPhase::preflightBlocked);
    // A different limit phase, but the screen already shows the notice, so it is not updated
    // again.
    f.progress->publishProgress(ExportPhase::memoryStopped);
    EXPECT_TRUE(f.screen.limitStopShown);
    EXPECT_EQ(f.screen.limitStopUpdates, 1);
}

TEST(ExportProgressTest, FollowsTheBatch)
{
    Fixture f(2);
    int snapshots = 0;
    QObject::connect(&f.progress->notifier(), &ExportProgressNotifier::published, [&snapshots] { ++snapshots; });
    std::vector<ExportJobRef> jobs{
        makeOneStepExportJob("/out/A", [&f]() -> QCoro::Task<void> {
            ++f.screen.saved;
            co_return;
        }),
        makeOneStepExportJob("/out/B", []() -> QCoro::Task<void> {
            // The co_return below is never reached, but it makes the lambda a coroutine, so the
            // exception is raised inside the task and not by the call that creates it.
            throw engine::PdfStageException(QStringLiteral("원본 PDF 열기"), QStringLiteral("x"));
            co_return;
        }),
    };
    runTask(runExportBatch(f.run, jobs, [](const ExportJob&, std::exception_ptr) {}, [&f] { f.progress->onBatchProgress(); }));
    // The batch reports three times for two jobs, and each report publishes one snapshot.
    EXPECT_EQ(snapshots, 3);
    EXPECT_EQ(f.held().saved, 1);
    EXPECT_EQ(f.held().attempted, 2);
    // Comes from the run's own count, since the failure callback here records nothing.
    EXPECT_EQ(f.held().failed, 1);
    EXPECT_EQ(f.held().folderCount, 2);
    // Both folders are counted, but /out/B had a failed job and so is not completed.
    EXPECT_EQ(f.held().completedFolderPaths, QStringList{QStringLiteral("/out/A")});
}

namespace {

// The stage names as the recorder's enumeration spells them.
enum class StageNames {
    inputRead, inputParse, stampPrepare, stampEmbed, compositeSave, compositePatch, renderNormalize,
    rasterGeometry, embeddedDecodeCheck, rasterGeometryRestore, pdfiumOpen, pdfiumRender, bitmapDecode,
    pngEncode, rasterTransfer, rasterCompress, imageEmbed, imagePdfSave, finalOpen, finalCompressEncrypt,
    diskWrite, outputFinalize,
};

} // namespace

TEST(ExportProgressTest, StagesFallIntoTheirStatusGroups)
{
    using G = ExportStageGroup;
    using S = StageNames;
    // A shared prefix does not decide the group: pdfiumOpen counts as opening and pdfiumRender as
    // rendering, while imagePdfSave is saving and imageEmbed falls to other.
    const std::pair<S, G> cases[] = {
        {S::inputRead, G::open}, {S::pdfiumOpen, G::open}, {S::finalOpen, G::open},
        {S::renderNormalize, G::render}, {S::rasterGeometryRestore, G::render}, {S::pdfiumRender, G::render},
        {S::rasterCompress, G::compress}, {S::pngEncode, G::compress}, {S::finalCompressEncrypt, G::security},
        {S::diskWrite, G::save}, {S::outputFinalize, G::save}, {S::imagePdfSave, G::save},
        {S::stampPrepare, G::other}, {S::compositePatch, G::other}, {S::bitmapDecode, G::other},
        {S::rasterTransfer, G::other}, {S::imageEmbed, G::other},
    };
    // The enumeration is local to this test, so exportStageGroupOf has to accept any enumeration
    // type with these names, not one fixed type.
    for (const auto& [stage, group] : cases)
        EXPECT_EQ(exportStageGroupOf(stage), group) << static_cast<int>(stage);
    EXPECT_EQ(stageGroupLabel(G::other), QStringLiteral("본문·워터마크 합성 중"));
}

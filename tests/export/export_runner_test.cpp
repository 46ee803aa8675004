// The export runner without a screen: a whole run on real PDFs through the stamping engine, its snapshots in
// order, a stop at each step of the run, a run whose starter lets go of it, and the free-space refusal.
#include "export/export_runner.h"

#include "engine/pdf_errors.h"
#include "export/test_pdfs.h"
#include "localization/app_localizations.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::exporting;
using dorvalink::test::runTask;
using dorvalink::test::TempDir;

namespace {

// The folder macro is a string literal that the compiler joins with "/". The name is read as
// Latin-1, so keep corpus names passed here to ASCII.
QString corpusFile(const char* name)
{
    return QStringLiteral(DORVALINK_CORPUS_DIR "/") + QString::fromLatin1(name);
}

// The text doubles as the contact's id, so a test that needs separate contacts must pass different
// texts.
data::WatermarkContact textOf(const QString& text)
{
    data::WatermarkContact contact;
    contact.id = text;
    contact.name = text;
    contact.watermarkText = text;
    return contact;
}

// Holds the inputs of one run and records what the run reports back. The hooks and the snapshot
// listener capture this object's address, so it must not be copied or moved once built and must
// outlive the run. A test adjusts request, environment or hooks first and then calls runToEnd(),
// which builds the runner from them.
struct RunnerFixture {
    explicit RunnerFixture(const QStringList& texts)
    {
        for (const QString& text : texts)
            request.texts.append(textOf(text));
        // Two sources make two outputs per text. The order matters to a test that shortens the
        // list with mid(): the corpus file is kept first.
        request.sourcePdfs = {corpusFile("text-1p-libreoffice-writer.pdf"),
                              sources.writeFile(QStringLiteral("small.pdf"), test::pdfWithPages({QSizeF(200, 300)}))};
        request.recipe.rasterizePages = false;
        request.outputFolder = output.path();
        environment.temporaryFolder = QDir::tempPath();
        environment.tick = std::chrono::hours(1); // no tick's snapshot between the steps
        hooks.onSaved = [this] { ++savedHeard; };
        // Counted so that tests can tell a run that succeeded, which calls this once, from a
        // stopped one, which must not call it.
        hooks.rememberSettings = [this]() -> QCoro::Task<void> {
            ++remembered;
            co_return;
        };
    }

    // Runs the request to its end, keeping every snapshot published.
    void runToEnd()
    {
        const ExportRunner runner(request, run, environment, hooks);
        // Stored before the run starts so that a stamper or hook called during the run can press
        // it. Until this line stopButton is empty, and calling it would throw.
        stopButton = runner.stopButtonHandler();
        // Connected before run() is called, because a QCoro task starts executing at the call; a
        // later connection could miss the first snapshots.
        QObject::connect(runner.snapshots().get(), &ExportProgressNotifier::published,
                         [this](const ExportProgressSnapshot& snapshot) { snapshots.append(snapshot); });
        runTask(runner.run());
    }

    // Lists the saved files relative to their batch folder. Hidden files are included so that a
    // leftover dot-file would also show up and break the expected list or count.
    QStringList outputFiles() const
    {
        QStringList files;
        QDirIterator it(output.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        // section() from index 1 drops the first path part, the batch folder, whose name depends
        // on the time: "<batch>/Anna/small_Anna.pdf" becomes "Anna/small_Anna.pdf".
        while (it.hasNext())
            files.append(QDir(output.path()).relativeFilePath(it.next()).section(QLatin1Char('/'), 1));
        // QDirIterator promises no order, so the list is sorted to make it comparable with a fixed
        // one.
        files.sort();
        return files;
    }

    TempDir sources;
    TempDir output;
    ExportRequest request;
    std::shared_ptr<ExportRun> run = std::make_shared<ExportRun>();
    ExportRunEnvironment environment;
    ExportRunHooks hooks;
    std::function<void()> stopButton;
    QList<ExportProgressSnapshot> snapshots;
    int savedHeard = 0;
    int remembered = 0;
};

// Runs the external qpdf tool on each file, given relative to the folder. The function returns
// void because ASSERT_TRUE needs that, and a failed assertion leaves only this helper, not the
// calling test.
void expectReadableByQpdf(const QString& folder, const QStringList& files)
{
    for (const QString& file : files) {
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), QDir(folder).filePath(file)});
        // This is also false when qpdf could not be started at all, hence the hint in the message.
        ASSERT_TRUE(qpdf.waitForFinished(60'000)) << "qpdf is needed for this test";
        // qpdf exits with a code other than 0 for warnings as well as errors, so a file that is
        // merely repairable fails here too.
        EXPECT_EQ(qpdf.exitCode(), 0) << file.toStdString();
    }
}

} // namespace

TEST(ExportRunner, ARunSavesEveryOutputAndPublishesItsStepsInOrder)
{
    // Two texts times two sources give the 4 outputs expected below. The Hangul text checks that
    // folder and file names outside ASCII survive the run.
    RunnerFixture fixture({QStringLiteral("Anna"), QStringLiteral("홍길동")});
    fixture.runToEnd();

    // Written in sorted order, since outputFiles() sorts its result.
    const QStringList expectedFiles{QStringLiteral("Anna/small_Anna.pdf"),
                                    QStringLiteral("Anna/text-1p-libreoffice-writer_Anna.pdf"),
                                    QStringLiteral("홍길동/small_홍길동.pdf"),
                                    QStringLiteral("홍길동/text-1p-libreoffice-writer_홍길동.pdf")};
    ASSERT_EQ(fixture.outputFiles(), expectedFiles);
    // The batch folder's name carries the time of the run, so it is read back from the disk
    // instead of being predicted.
    const QStringList batchFolders = QDir(fixture.output.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(batchFolders.size(), 1);
    expectReadableByQpdf(fixture.output.filePath(batchFolders.first()), expectedFiles);
    EXPECT_EQ(fixture.savedHeard, 4);
    EXPECT_EQ(fixture.remembered, 1);

    const QList<ExportProgressSnapshot>& snapshots = fixture.snapshots;
    // Stops the test before the fixed indexes 0 to 2 and last() could reach past the end of the
    // list.
    ASSERT_GE(snapshots.size(), 4);
    // The batch folder first, then the pre-flight, then its workload.
    EXPECT_EQ(snapshots[0].outputFolderPath, fixture.output.filePath(batchFolders.first()));
    EXPECT_EQ(snapshots[0].status, std::nullopt);
    EXPECT_EQ(snapshots[1].status, shell::appLocalizationsOf().stageCheckingPageLimits());
    EXPECT_EQ(snapshots[1].workloadLabel, std::nullopt);
    EXPECT_TRUE(snapshots[2].workloadLabel);
    // Carries the previous count along, so that each snapshot is compared with the one before it:
    // attempted may stay equal but never fall, while planned is 4 from the first snapshot on.
    int attempted = 0;
    for (const ExportProgressSnapshot& snapshot : snapshots) {
        EXPECT_EQ(snapshot.planned, 4);
        EXPECT_GE(snapshot.attempted, attempted);
        attempted = snapshot.attempted;
    }
    const ExportProgressSnapshot& last = snapshots.last();
    EXPECT_EQ(last.phase, ExportPhase::success);
    EXPECT_EQ(last.saved, 4);
    EXPECT_EQ(last.attempted, 4);
    // One folder per text, not per output: 4 files in 2 folders.
    EXPECT_EQ(last.completedFolderPaths.size(), 2);
    ASSERT_TRUE(last.status);
    // Only the start is compared, because the elapsed time that follows differs from run to run.
    EXPECT_TRUE(last.status->startsWith(QStringLiteral("4개의 PDF를 워터마크별 폴더에 저장했습니다.\n소요 시간: ")));
}

TEST(ExportRunner, AStopEndsTheRunWhereItIsWithWholeOutputsOnly)
{
    struct Case {
        const char* name;
        // Where the stop is pressed: before the run, at the font lookup's notice, or after an output's stamp.
        enum { beforeTheRun, atTheFonts, afterSecondStamp } when;
        // With two texts and two sources 4 outputs are planned, so a stop after the second stamp
        // falls in the middle: the first output is saved, the second is stamped but dropped, and
        // no third stamp starts.
        int saved;
        int stampsStarted;
    };
    const Case cases[] = {
        {"before the run", Case::beforeTheRun, 0, 0},
        {"while the fonts are looked up", Case::atTheFonts, 0, 0},
        {"while an output is made", Case::afterSecondStamp, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunnerFixture fixture({QStringLiteral("Anna"), QStringLiteral("Ben")});
        int stampsStarted = 0;
        // Wraps the real engine to count the calls and to press stop at a known moment. The locals
        // captured by reference stay valid because runToEnd() returns only after the run is over.
        fixture.environment.stamper = [&](OutputStampJob job) -> QCoro::Task<QByteArray> {
            ++stampsStarted;
            QCoro::Task<QByteArray> stamping = stampOutputWithEngine(std::move(job));
            QByteArray bytes = co_await std::move(stamping);
            // Pressed once the second output's bytes exist but before the runner receives them, so
            // the runner has to look for a stop after stamping and not only before it.
            if (c.when == Case::afterSecondStamp && stampsStarted == 2)
                fixture.stopButton(); // these bytes are dropped
            co_return bytes;
        };
        // stopButton is still empty here. The lambda reads it through the fixture when it is
        // called, by which time runToEnd() has filled it.
        if (c.when == Case::atTheFonts)
            fixture.hooks.onFontNotice = [&](const engine::FontNoticeUpdate&) { fixture.stopButton(); };
        // No runner exists yet and so no stop button; the stop goes straight to the shared run
        // object, which the runner must heed when it starts.
        if (c.when == Case::beforeTheRun)
            fixture.run->requestStop();
        fixture.runToEnd();

        EXPECT_EQ(stampsStarted, c.stampsStarted);
        // Even a run stopped before it began has to publish something, and last() below needs a
        // non-empty list.
        ASSERT_FALSE(fixture.snapshots.isEmpty());
        EXPECT_EQ(fixture.snapshots.last().phase, ExportPhase::stopped);
        EXPECT_EQ(fixture.snapshots.last().saved, c.saved);
        // Hidden files and partial files would be counted too, so equality shows that nothing
        // half-written was left behind.
        EXPECT_EQ(fixture.outputFiles().size(), c.saved);
        // Stopping the run must also reach the engine's cancel token, whichever way the stop came
        // in.
        EXPECT_TRUE(fixture.run->engineCancel()->isCancelled());
        EXPECT_EQ(fixture.remembered, 0);
    }
}

TEST(ExportRunner, TheNextTextsStampIsDrawnBeforeTheLastOutputOfATextIsMade)
{
    struct Case {
        const char* name;
        int sources;
        QStringList expected;
    };
    // With one source a text's only output is also its last, so "ahead Ben" precedes "stamp Anna".
    // With two, Anna's first output is stamped, then Ben is drawn ahead, then Anna's second is
    // stamped. Cleo has no text after her, so nothing is drawn ahead during her outputs.
    const Case cases[] = {
        {"one source", 1, {"ahead Ben", "stamp Anna", "ahead Cleo", "stamp Ben", "stamp Cleo"}},
        {"two sources", 2,
         {"stamp Anna", "ahead Ben", "stamp Anna", "stamp Ben", "ahead Cleo", "stamp Ben", "stamp Cleo", "stamp Cleo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunnerFixture fixture({QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Cleo")});
        fixture.request.sourcePdfs = fixture.request.sourcePdfs.mid(0, c.sources);
        QStringList events;
        // Stays empty until the first stamp, so with one source the first drawing ahead has
        // nothing to be compared with.
        std::optional<engine::StampSettings> stampedWith;
        // Replaces the engine with a fixed one-page PDF, which leaves the order of the calls as
        // the thing under test.
        fixture.environment.stamper = [&](OutputStampJob job) -> QCoro::Task<QByteArray> {
            events.append(QStringLiteral("stamp ") + job.request.watermarkText);
            stampedWith = job.settings;
            co_return test::pdfWithPages({QSizeF(200, 300)});
        };
        fixture.environment.stampAhead = [&](const OutputStampJob& job) {
            events.append(QStringLiteral("ahead ") + job.request.watermarkText);
            // Drawn as the output that uses it will ask for it, or the drawing is wasted.
            EXPECT_TRUE(job.preparedFonts.has_value());
            // Fails when the settings differ from those of the latest stamp.
            EXPECT_FALSE(stampedWith && !(job.settings == *stampedWith));
        };
        fixture.runToEnd();
        EXPECT_EQ(events, c.expected);
        EXPECT_EQ(fixture.snapshots.last().saved, 3 * c.sources);
    }
}

TEST(ExportRunner, ARunGoesOnSafelyWhenItsStarterLetsGoAndItsScreenGoes)
{
    RunnerFixture fixture({QStringLiteral("Anna"), QStringLiteral("Ben")});
    bool screenAlive = true;
    // A list size is never -1, so the comparison at the end also fails if onSaved was never
    // called.
    qsizetype snapshotsWhenGone = -1;
    fixture.hooks.isAlive = [&] { return screenAlive; };
    // The screen goes after the first output, asking the run to stop as a closing screen does.
    fixture.hooks.onSaved = [&] {
        screenAlive = false;
        // Taken at the moment the screen goes. Any snapshot published later makes the final size
        // larger than this.
        snapshotsWhenGone = fixture.snapshots.size();
        fixture.run->requestStop();
    };
    // The runner is a local of this lambda and is destroyed when the lambda returns, while the
    // task may still be under way. The run must therefore keep alive everything it uses instead of
    // reaching back into the runner.
    QCoro::Task<void> running = [&] {
        const ExportRunner runner(fixture.request, fixture.run, fixture.environment, fixture.hooks);
        QObject::connect(runner.snapshots().get(), &ExportProgressNotifier::published,
                         [&](const ExportProgressSnapshot& snapshot) { fixture.snapshots.append(snapshot); });
        return runner.run();
    }();
    runTask(std::move(running));

    EXPECT_EQ(fixture.snapshots.size(), snapshotsWhenGone); // nothing is published to a screen that has gone
    EXPECT_EQ(fixture.outputFiles().size(), 1);
    // The run must still reach its end and mark itself finished although nobody is listening any
    // more.
    EXPECT_TRUE(fixture.run->finished());
    EXPECT_EQ(fixture.remembered, 0);
}

TEST(ExportRunner, TooLittleRoomInEitherFolderRefusesTheRun)
{
    constexpr std::int64_t kEnough = kMinFreeBytes;
    struct Case {
        const char* name;
        std::optional<std::int64_t> outputFree;
        std::optional<std::int64_t> temporaryFree;
        bool refused;
    };
    const Case cases[] = {
        {"room in both", kEnough, kEnough, false},
        {"one byte short in the output folder", kEnough - 1, kEnough, true},
        {"one byte short in the temporary folder", kEnough, kEnough - 1, true},
        {"unknown room never refuses", std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Answers for "/out" and treats every other folder as the temporary one. Neither path is
        // looked up on the disk, so they need not exist.
        const FreeBytesProbe probe = [c](const QString& folder) -> QCoro::Task<std::optional<std::int64_t>> {
            co_return folder == QStringLiteral("/out") ? c.outputFree : c.temporaryFree;
        };
        const std::optional<ExportRefusal> refusal =
            runTask(checkExportFreeSpace(QStringLiteral("/out"), QStringLiteral("/tmp"), probe));
        EXPECT_EQ(refusal.has_value(), c.refused);
        if (refusal) {
            // The extra parentheses keep the preprocessor from splitting the braced value at its
            // commas into several macro arguments.
            EXPECT_EQ(*refusal, (ExportRefusal{ExportRefusalStep::freeSpace,
                                               QStringLiteral("저장 공간이 부족하여 작업을 중단했습니다. 이미 저장된 PDF는 "
                                                              "유지됩니다.")}));
        }
    }
}

/*
 * Exports single outputs into a temporary folder and checks the files, the saved count and the
 * order of the stages. FakeRun stands in for the run: its context() hands exportOneOutput
 * callbacks that all work on the same FakeRun, so a test sets the flags first, drives the
 * coroutine with runTask, then reads the log and counters back. A stop or a failed write comes out
 * of runTask as an exception. The last test drives openOutputFolder with a launcher that records
 * its call instead of starting a program.
 */
#include "common/errors.h"
#include "engine/pdf_errors.h"
#include "export/export_one_output.h"
#include "export/output_folder_opener.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::exporting;
using dorvalink::test::readWholeFile;
using dorvalink::test::runTask;
using dorvalink::test::TempDir;

namespace {

// A run's side of one output: a stamp that answers fixed bytes, stage runners that log their nesting, and
// a stop flag the test turns on at chosen moments.
struct FakeRun {
    bool stopRequested = false;
    // Raises stopRequested from inside the stamp, so the stop arrives once the request is recorded
    // but before any byte is written.
    bool stopAfterStamp = false;
    int saved = 0;
    QStringList log;
    std::vector<OutputStampRequest> stamped;

    // The callbacks capture this, so the FakeRun must stay in place and outlive each task run with
    // the context. Contexts from repeated calls share one log and one set of counters.
    ExportOutputContext context()
    {
        ExportOutputContext context;
        context.isStopRequested = [this] { return stopRequested; };
        context.beginOutput = [this](const QString& fileName) -> RasterProgress {
            log << QStringLiteral("begin ") + fileName;
            return [](int, int) {};
        };
        context.stamp = [this](OutputStampRequest request) -> QCoro::Task<QByteArray> {
            stamped.push_back(request);
            if (stopAfterStamp)
                stopRequested = true;
            // The bytes depend on the watermark text alone, so text "A" gives exactly "%PDF
            // stamped A", 14 bytes.
            co_return QByteArray("%PDF stamped ") + request.watermarkText.toUtf8();
        };
        context.runOutputFinalizeStage = stageLogger(QStringLiteral("outputFinalize"));
        context.runDiskWriteStage = stageLogger(QStringLiteral("diskWrite"));
        // With no figure for the free space the write goes ahead; the failed-write test replaces
        // this callback with a small figure.
        context.writeOptions.freeBytes = [](const QString&) -> QCoro::Task<std::optional<std::int64_t>> {
            co_return std::nullopt;
        };
        context.onSaved = [this] { ++saved; };
        return context;
    }

    StageRunner stageLogger(const QString& name)
    {
        return [this, name](StageStep step) { return logStage(&log, name, std::move(step)); };
    }

    // A coroutine keeps its by-value parameters in its own frame, so name and step stay valid
    // across the suspension, after the calling lambda has returned.
    static QCoro::Task<void> logStage(QStringList* log, QString name, StageStep step)
    {
        *log << name + QStringLiteral(" start");
        // An exception from the step leaves through this co_await, so a failed stage logs its
        // start but no end.
        co_await step();
        *log << name + QStringLiteral(" end");
    }
};

} // namespace

TEST(ExportOneOutputTest, SavesIntoTheTextFolderUnderFreeNames)
{
    TempDir dir;
    FakeRun run;
    const QString textFolder = dir.filePath(QStringLiteral("batch/A"));
    runTask(exportOneOutput(run.context(), QStringLiteral("A"), textFolder, QStringLiteral("/in/one/Report.PDF"),
                            QStringLiteral("Report.PDF")));
    // The two sources differ only in folder and in the case of the extension. Both lead to
    // Report_A.pdf, so the second output has to take " (2)" instead of replacing the first.
    runTask(exportOneOutput(run.context(), QStringLiteral("A"), textFolder, QStringLiteral("/in/two/Report.pdf"),
                            QStringLiteral("Report.pdf")));

    // The numbered copy is listed first because a space sorts before a dot.
    EXPECT_EQ(QDir(textFolder).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Report_A (2).pdf"), QStringLiteral("Report_A.pdf")}));
    EXPECT_EQ(readWholeFile(textFolder + QStringLiteral("/Report_A.pdf")), QByteArray("%PDF stamped A"));
    EXPECT_EQ(run.saved, 2);
    ASSERT_EQ(run.stamped.size(), 2u);
    EXPECT_EQ(run.stamped[0].sourcePath, QStringLiteral("/in/one/Report.PDF"));
    // Both outputs append to one log; the first five entries belong to the first, with the disk
    // write nested inside the finalize stage.
    EXPECT_EQ(run.log.mid(0, 5), (QStringList{"begin Report.PDF", "outputFinalize start", "diskWrite start",
                                              "diskWrite end", "outputFinalize end"}));
}

TEST(ExportOneOutputTest, AStopBeforeOrAfterStampingWritesNothing)
{
    struct Case {
        const char* name;
        bool stopBefore;
        bool stopAfterStamp;
        std::size_t stamps;
    };
    const Case cases[] = {{"before", true, false, 0}, {"after stamping", false, true, 1}};
    for (const Case& c : cases) {
        TempDir dir;
        FakeRun run;
        run.stopRequested = c.stopBefore;
        run.stopAfterStamp = c.stopAfterStamp;
        const QString textFolder = dir.filePath(QStringLiteral("batch/A"));
        EXPECT_THROW(runTask(exportOneOutput(run.context(), QStringLiteral("A"), textFolder, QStringLiteral("/in/a.pdf"),
                                             QStringLiteral("a.pdf"))),
                     engine::JobCancelledException)
            << c.name;
        EXPECT_EQ(run.stamped.size(), c.stamps) << c.name;
        // The folder may be made only after the stop check that follows stamping, otherwise a
        // stopped run would leave empty folders.
        EXPECT_FALSE(QFileInfo::exists(textFolder)) << c.name << ": a text folder was made for nothing";
        EXPECT_EQ(run.saved, 0) << c.name;
    }
}

TEST(ExportOneOutputTest, AFailedWriteIsNotCountedAsSaved)
{
    TempDir dir;
    FakeRun run;
    ExportOutputContext context = run.context();
    // Ten free bytes are fewer than the 14 of the stamped output, which forces the disk-full path.
    // The other callbacks still point at run.
    context.writeOptions.freeBytes = [](const QString&) -> QCoro::Task<std::optional<std::int64_t>> { co_return 10; };
    EXPECT_THROW(runTask(exportOneOutput(context, QStringLiteral("A"), dir.filePath(QStringLiteral("A")),
                                         QStringLiteral("/in/a.pdf"), QStringLiteral("a.pdf"))),
                 engine::DiskFullException);
    EXPECT_EQ(run.saved, 0);
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("A"))).isEmpty());
    EXPECT_EQ(run.log.last(), QStringLiteral("diskWrite start")); // the runner saw the failure pass through
}

TEST(OpenOutputFolderTest, OpensAnExistingFolderWithAnArgumentList)
{
    TempDir dir;
    QString program;
    QStringList arguments;
    int launches = 0;
    ProgramLauncher launcher = [&](QString p, QStringList a) -> QCoro::Task<void> {
        program = p;
        arguments = a;
        ++launches;
        co_return;
    };
    // The name is full of characters a shell would act on, and must arrive as one unchanged
    // argument.
    const QString folder = dir.filePath(QStringLiteral("it's \"quoted\"; $(rm -rf x)"));
    ASSERT_TRUE(QDir().mkpath(folder));
    runTask(openOutputFolder(folder, launcher));
    EXPECT_EQ(program, QStringLiteral("xdg-open"));
    EXPECT_EQ(arguments, QStringList{folder});

    try {
        // The folder check has to fail before the launcher is called, which is why launches is
        // still 1 at the end.
        runTask(openOutputFolder(dir.filePath(QStringLiteral("deleted")), launcher));
        FAIL() << "opened a missing folder";
    } catch (const FileSystemError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Output directory does not exist")));
    }
    EXPECT_EQ(launches, 1);
}

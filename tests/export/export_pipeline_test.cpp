// The export's pieces driven together without a screen, the way the export run wires them: batch folder,
// one job per text and source, the per-output work with real atomic writes, the failure recorder and the
// progress snapshots.
#include "engine/pdf_errors.h"
#include "export/batch_folder.h"
#include "export/export_batch.h"
#include "export/export_failure_recorder.h"
#include "export/export_one_output.h"
#include "export/export_progress.h"
#include "export/output_names.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::exporting;
using dorvalink::test::readWholeFile;
using dorvalink::test::runTask;
using dorvalink::test::TempDir;

TEST(ExportPipelineTest, WritesTheTreeAndReportsWhatFailed)
{
    TempDir dir;
    const QStringList texts{QStringLiteral("Anna"), QStringLiteral("Ben/Kim")};
    const QStringList sources{QStringLiteral("/in/Report.PDF"), QStringLiteral("/in/broken.pdf")};

    auto run = std::make_shared<ExportRun>();
    ExportRunValues values;
    // Two texts times two sources plan four outputs.
    values.planned = static_cast<int>(texts.size() * sources.size());
    int saved = 0;
    // ExportProgress goes on reading values after construction: the batch folder is set only on
    // the next line, yet shows up in the last snapshot.
    ExportProgress progress(*run, values, {[] { return true; }, [&saved] { return saved; }, [] { return false; }, [] {}});
    values.batchFolder = createBatchFolder(dir.path(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));

    ExportOutputContext context;
    context.isStopRequested = [&progress] { return progress.isStopRequested(); };
    context.beginOutput = [&progress](const QString& fileName) { return progress.beginOutput(fileName); };
    context.stamp = [](OutputStampRequest request) -> QCoro::Task<QByteArray> {
        // Fails for every text that meets this source, so each text folder gets one good and one
        // failed output.
        if (request.sourcePath.endsWith(QStringLiteral("broken.pdf")))
            throw engine::PdfStageException(QStringLiteral("원본 PDF 열기"), QStringLiteral("damaged"));
        // Reached by the two good outputs only, one page each, which makes the final raster count
        // 2.
        request.rasterProgress(1, 1);
        co_return "%PDF " + request.watermarkText.toUtf8();
    };
    context.writeOptions.freeBytes = [](const QString&) -> QCoro::Task<std::optional<std::int64_t>> {
        co_return std::nullopt;
    };
    context.onSaved = [&saved] { ++saved; };

    std::vector<ExportJobRef> jobs;
    for (const QString& text : texts) {
        // The slash in "Ben/Kim" must go from the folder name, or it would make a nested folder.
        // The stamped text keeps it.
        const QString textFolder = *values.batchFolder + QLatin1Char('/') + outputNameFromText(text);
        for (const QString& source : sources) {
            const QString fileName = sourceFileNameOf(source);
            // Captures by value, since the job runs after the loop variables are gone. The copied
            // context still refers to progress and saved, which live until the test ends.
            ExportJobRef job = makeOneStepExportJob(textFolder, [context, text, textFolder, source, fileName] {
                return exportOneOutput(context, text, textFolder, source, fileName);
            });
            // The label is keyed by the job's address and must be stored before the move below
            // hands the job to the vector. It becomes the start of the failure line.
            values.jobLabels[job.get()] = text + QStringLiteral(" / ") + fileName;
            jobs.push_back(std::move(job));
        }
    }
    // The failure callback writes its lines into values, and the progress callback publishes them,
    // so both have to work on the same values object.
    runTask(runExportBatch(
        run, jobs, [&values](const ExportJob& job, std::exception_ptr error) { recordExportFailure(values, job, error); },
        [&progress] { progress.onBatchProgress(); }));

    const QString batch = dir.filePath(QStringLiteral("dorvalink_2026-01-02_03-04-05"));
    EXPECT_EQ(QDir(batch).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("Anna"), QStringLiteral("BenKim")}));
    EXPECT_EQ(readWholeFile(batch + QStringLiteral("/BenKim/Report_BenKim.pdf")), QByteArray("%PDF Ben/Kim"));
    EXPECT_EQ(QDir(batch + QStringLiteral("/Anna")).entryList(QDir::Files), QStringList{QStringLiteral("Report_Anna.pdf")});

    const ExportProgressSnapshot& last = progress.notifier().value();
    EXPECT_EQ(last.saved, 2);
    // Failed outputs count as attempted too: 2 saved and 2 failed make 4.
    EXPECT_EQ(last.attempted, 4);
    EXPECT_EQ(last.failed, 2);
    EXPECT_EQ(last.folderCount, 2);
    // Each folder had a failed job, so neither counts as completed, although each holds a saved
    // file.
    EXPECT_TRUE(last.completedFolderPaths.isEmpty());
    EXPECT_EQ(last.rasterPagesDone, 2);
    EXPECT_EQ(last.outputFolderPath, batch);
    EXPECT_EQ(last.failures, (QStringList{QStringLiteral("Anna / broken.pdf: 원본 PDF 열기 실패: damaged"),
                                          QStringLiteral("Ben/Kim / broken.pdf: 원본 PDF 열기 실패: damaged")}));
    // Failing jobs do not stop the batch; the jobs after them still ran.
    EXPECT_FALSE(run->wasStopped());
}

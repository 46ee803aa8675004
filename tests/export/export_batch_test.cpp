/*
 * Checks how a batch of export jobs runs, counts and stops, and how its failures become text for
 * the user. Most batch tests feed small in-memory jobs through one helper that records the failure
 * and progress callbacks, then compare them with the counters on the shared run object. The later
 * batch test splits jobs into a make step and a save step and compares the exact order of events
 * with and without a lookahead. Between them, the failure tests follow an exception into a
 * labelled line, advice and a description in the chosen language.
 */
#include "common/async.h"
#include "common/errors.h"
#include "common/json.h"
#include "engine/pdf_errors.h"
#include "engine/render/render_document.h"
#include "export/describe_error.h"
#include "export/export_batch.h"
#include "export/export_failure_recorder.h"
#include "export/export_plan.h"
#include "export/export_summary.h"
#include "localization/language_tags.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

using namespace dorvalink;
using namespace dorvalink::exporting;
using dorvalink::test::runTask;

namespace {

// What the two callbacks of a batch reported. The job pointers serve only to identify a job; a
// test that needs one afterwards keeps its own reference.
struct Recorded {
    std::vector<const ExportJob*> failedJobs;
    std::vector<std::exception_ptr> errors;
    int progressCalls = 0;
};

// A job that does nothing but count its runs, so a test can tell whether the batch reached it. The
// counter must outlive the batch; null means no counting.
ExportJobRef succeeding(const QString& folder, int* calls = nullptr)
{
    return makeOneStepExportJob(folder, [calls]() -> QCoro::Task<void> {
        if (calls)
            ++*calls;
        co_return;
    });
}

// The template keeps the error's exact type, so the batch can tell a limit, a cancellation and a
// plain failure apart. Each run of the job throws a fresh copy.
template <typename Error>
ExportJobRef failing(const QString& folder, Error error)
{
    return makeOneStepExportJob(folder, [error]() -> QCoro::Task<void> {
        throw error;
        // Not reached; its presence makes the lambda a coroutine, so the error travels through the
        // task.
        co_return;
    });
}

// Runs the batch to its end before returning, which is why the callbacks may refer to `recorded`.
// An exception that leaves the batch passes through to the test.
void runBatch(std::shared_ptr<ExportRun> run, std::vector<ExportJobRef> jobs, Recorded& recorded)
{
    runTask(runExportBatch(
        run, std::move(jobs),
        [&recorded](const ExportJob& job, std::exception_ptr error) {
            recorded.failedJobs.push_back(&job);
            recorded.errors.push_back(error);
        },
        [&recorded] { ++recorded.progressCalls; }));
}

} // namespace

TEST(ExportPlanTest, RunnableUpToFiveHundredOutputs)
{
    // The limit applies to the product: 2 x 250 = 500 is still allowed and 2 x 251 = 502 is not. A
    // zero on either side stays under the limit but leaves nothing to run.
    EXPECT_TRUE((ExportPlan{2, 250}).isRunnable());
    EXPECT_EQ((ExportPlan{2, 251}).outputCount(), 502);
    EXPECT_TRUE((ExportPlan{2, 251}).exceedsLimit());
    EXPECT_FALSE((ExportPlan{2, 251}).isRunnable());
    EXPECT_FALSE((ExportPlan{0, 3}).isRunnable());
    EXPECT_FALSE((ExportPlan{3, 0}).exceedsLimit());
    EXPECT_FALSE((ExportPlan{3, 0}).isRunnable());
}

TEST(ExportBatchTest, EmptyBatchReportsOnceAndFinishes)
{
    auto run = std::make_shared<ExportRun>();
    Recorded recorded;
    runBatch(run, {}, recorded);
    EXPECT_EQ(run->planned(), 0);
    // Progress is reported once at the start and once after each attempted job, so an empty batch
    // gives exactly one call.
    EXPECT_EQ(recorded.progressCalls, 1);
    EXPECT_TRUE(run->started());
    EXPECT_TRUE(run->finished());
    EXPECT_FALSE(run->wasStopped());
}

TEST(ExportBatchTest, StopBeforeFirstJobRunsNothing)
{
    auto run = std::make_shared<ExportRun>();
    // A stop requested before the batch starts is remembered, so no job body runs and both jobs
    // count as not attempted.
    run->requestStop();
    int calls = 0;
    Recorded recorded;
    runBatch(run, {succeeding("/a", &calls), succeeding("/a", &calls)}, recorded);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(run->attempted(), 0);
    EXPECT_TRUE(run->wasStopped());
    EXPECT_EQ(run->notAttempted(), 2);
}

TEST(ExportBatchTest, CancelledJobEndsBatchWithoutFailure)
{
    auto run = std::make_shared<ExportRun>();
    int calls = 0;
    Recorded recorded;
    // A cancelled job counts as attempted but neither as completed nor as failed: 1 completed, 2
    // attempted, 0 failed and 3 - 2 = 1 not attempted.
    runBatch(run, {succeeding("/a", &calls), failing("/a", engine::JobCancelledException()), succeeding("/a", &calls)},
             recorded);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(run->completed(), 1);
    EXPECT_EQ(run->attempted(), 2);
    EXPECT_EQ(run->failed(), 0);
    EXPECT_TRUE(run->interrupted());
    // Nobody pressed stop here; the cancellation itself marks the run as stopped.
    EXPECT_TRUE(run->stopRequested());
    EXPECT_TRUE(run->wasStopped());
    EXPECT_EQ(run->notAttempted(), 1);
    EXPECT_TRUE(recorded.failedJobs.empty());
    // One call at the start and one for each of the two attempted jobs, the cancelled one
    // included.
    EXPECT_EQ(recorded.progressCalls, 3);
}

TEST(ExportBatchTest, OrdinaryFailureIsRecordedAndTheBatchGoesOn)
{
    auto run = std::make_shared<ExportRun>();
    int calls = 0;
    Recorded recorded;
    const ExportJobRef bad = failing("/a", FileSystemError("Output already exists"));
    runBatch(run, {bad, succeeding("/a", &calls)}, recorded);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(run->failed(), 1);
    EXPECT_EQ(run->completed(), 1);
    EXPECT_EQ(run->attempted(), 2);
    EXPECT_FALSE(run->stopRequested());
    ASSERT_EQ(recorded.failedJobs.size(), 1u);
    // The handler receives the very job that failed, not a copy; the recorder relies on this to
    // look up labels by address.
    EXPECT_EQ(recorded.failedJobs[0], bad.get());
    EXPECT_TRUE(run->completedFolders().isEmpty()); // one of the folder's two outputs failed
}

TEST(ExportBatchTest, FullDiskAndProcessingLimitEndTheBatch)
{
    struct Case {
        const char* name;
        ExportJobRef job;
        bool diskFull;
        bool limitStopped;
    };
    // A full disk is recognised by the errno of a file error and also when wrapped in a failed
    // stage. A limit ends the batch even without a known reason.
    const Case cases[] = {
        {"ENOSPC", failing("/a", FileSystemError("write", ENOSPC)), true, false},
        {"wrapped disk full",
         failing("/a", engine::PdfStageException("보안 적용 및 PDF 저장", std::make_exception_ptr(engine::DiskFullException()))),
         true, false},
        {"limit", failing("/a", engine::PdfLimitException(engine::PdfLimitReason::unknown)), false, true},
    };
    for (const Case& c : cases) {
        auto run = std::make_shared<ExportRun>();
        int calls = 0;
        Recorded recorded;
        runBatch(run, {succeeding("/a", &calls), c.job, succeeding("/a", &calls)}, recorded);
        // Only the first job counted: the job after the failure did not run. Unlike a
        // cancellation, the job that ended the batch is a failure and is handed to the handler.
        EXPECT_EQ(calls, 1) << c.name;
        EXPECT_EQ(run->failed(), 1) << c.name;
        EXPECT_EQ(run->attempted(), 2) << c.name;
        EXPECT_EQ(run->diskFull(), c.diskFull) << c.name;
        EXPECT_EQ(run->limitStopped(), c.limitStopped) << c.name;
        EXPECT_TRUE(run->wasStopped()) << c.name;
        EXPECT_EQ(recorded.failedJobs.size(), 1u) << c.name;
    }
}

TEST(ExportBatchTest, FailingFailureHandlerEndsTheBatchCounted)
{
    auto run = std::make_shared<ExportRun>();
    int calls = 0;
    int progress = 0;
    // An error thrown by the failure handler is not swallowed. It ends the batch and reaches the
    // awaiting caller, but only after the job has been counted, progress reported and the run
    // marked as finished.
    auto task = runExportBatch(
        run, {failing("/a", StateError("x")), succeeding("/a", &calls)},
        [](const ExportJob&, std::exception_ptr) { throw StateError("recorder broke"); }, [&progress] { ++progress; });
    EXPECT_THROW(runTask(std::move(task)), StateError);
    EXPECT_EQ(run->attempted(), 1);
    // The starting call and the one for the failed job.
    EXPECT_EQ(progress, 2);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(run->finished());
}

TEST(ExportBatchTest, FoldersDifferingInCaseCountAsOne)
{
    auto run = std::make_shared<ExportRun>();
    Recorded recorded;
    runBatch(run, {succeeding("/out/Anna"), succeeding("/out/anna"), succeeding("/out/Ben")}, recorded);
    EXPECT_EQ(run->folderCount(), 2);
    // The two spellings are one folder, listed here as the second job wrote it.
    EXPECT_EQ(run->completedFolders(), (QStringList{"/out/anna", "/out/Ben"}));

    auto partial = std::make_shared<ExportRun>();
    Recorded partialRecorded;
    // A folder is complete only if all its outputs succeeded, and a failure under the other
    // spelling counts against it too.
    runBatch(partial, {succeeding("/out/Anna"), failing("/out/anna", StateError("x"))}, partialRecorded);
    EXPECT_EQ(partial->folderCount(), 1);
    EXPECT_TRUE(partial->completedFolders().isEmpty());
}

TEST(ExportBatchTest, RefusesSecondBatchAndMoreThanFiveHundredJobs)
{
    auto run = std::make_shared<ExportRun>();
    Recorded recorded;
    runBatch(run, {}, recorded);
    try {
        // Even an empty batch uses up its run object, so the counters of two batches cannot mix.
        runBatch(run, {}, recorded);
        FAIL() << "a second batch ran";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("An export batch can only run once."));
    }

    // Repeats one job reference 501 times, which is enough because only the number of jobs matters
    // here.
    std::vector<ExportJobRef> jobs(501, succeeding("/a"));
    auto big = std::make_shared<ExportRun>();
    try {
        runBatch(big, jobs, recorded);
        FAIL() << "501 jobs ran";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("An export cannot exceed 500 output PDFs."));
    }
    // The limit is checked before the run starts, so a refused batch leaves the run untouched.
    EXPECT_FALSE(big->started());

    // The refused call received a copy of the list, so 501 entries are still here and removing one
    // tests the exact limit of 500.
    jobs.pop_back();
    auto fiveHundred = std::make_shared<ExportRun>();
    runBatch(fiveHundred, jobs, recorded);
    EXPECT_EQ(fiveHundred->completed(), 500);
}

TEST(ExportBatchTest, AStopCancelsTheEngineOperationInFlight)
{
    // A job whose engine operation is still running when the stop comes: the stop cancels it where it
    // stands (the engine job answers as cancelled) instead of waiting for it to end.
    auto run = std::make_shared<ExportRun>();
    SharedPromise<void> engineAnswer;
    const auto token = std::make_shared<engine::EngineCancelToken>();
    // Stands in for the engine: cancelling the token makes the pending operation answer as
    // cancelled. Copies of the promise share one state, so rejecting this copy settles the one
    // being awaited.
    token->setOnCancel([engineAnswer]() mutable { engineAnswer.reject(std::make_exception_ptr(engine::JobCancelledException())); });
    auto job = makeOneStepExportJob("/a", [run, engineAnswer, token]() -> QCoro::Task<void> {
        // The promise is a parameter because a coroutine keeps its parameters in its own frame,
        // whereas lambda captures live only as long as the lambda object.
        auto waitForAnswer = [](SharedPromise<void> answer) -> QCoro::Task<void> { co_await answer; };
        // Watching the operation links it to the run, so a stop can reach its token.
        const engine::EngineOperation<void> operation =
            run->engineCancel()->watch(engine::EngineOperation<void>(waitForAnswer(engineAnswer), token));
        // The stop comes while the operation is pending. Nothing else settles the promise, so
        // without the link the await below would not end.
        run->requestStop();
        co_await operation;
    });
    Recorded recorded;
    runBatch(run, {job, succeeding("/a")}, recorded);
    EXPECT_TRUE(token->isCancelled());
    EXPECT_TRUE(run->interrupted());
    EXPECT_EQ(run->completed(), 0);
    EXPECT_TRUE(recorded.failedJobs.empty());
}

TEST(ExportBatchTest, TheBatchKeepsItsRunWhenTheScreenLetsGoMidRun)
{
    auto run = std::make_shared<ExportRun>();
    // A weak pointer observes the run without keeping it alive, so it shows whether the batch
    // holds a reference of its own.
    const std::weak_ptr<ExportRun> watched = run;
    SharedPromise<void> release;
    auto held = makeOneStepExportJob("/a", [release]() -> QCoro::Task<void> { co_await release; });
    int progress = 0;
    // The task starts running at the call and suspends inside the first job, which waits for
    // `release`.
    auto batch = runExportBatch(run, {held, succeeding("/a")}, [](const ExportJob&, std::exception_ptr) {},
                                [&progress] { ++progress; });
    run.reset(); // the screen that started the run closes while the first job waits
    EXPECT_FALSE(watched.expired());
    release.resolve();
    runTask(std::move(batch));
    // With the batch over, no owner is left. A run still alive here would mean that something
    // keeps it beyond its batch.
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(progress, 3);
}

TEST(ExportBatchTest, StopAfterFinishIsIgnored)
{
    auto run = std::make_shared<ExportRun>();
    Recorded recorded;
    runBatch(run, {succeeding("/a")}, recorded);
    run->requestStop();
    // A late stop must not turn a run that finished normally into a stopped one.
    EXPECT_FALSE(run->stopRequested());
}

TEST(ExportFailureRecorderTest, LinesCarryLabelAndUserText)
{
    ExportRunValues values;
    const ExportJobRef job = succeeding("/a");
    // Labels are looked up by the job's address, so the reference must stay alive while failures
    // are recorded.
    values.jobLabels[job.get()] = QStringLiteral("Anna / report.pdf");

    recordExportFailure(values, *job, std::make_exception_ptr(engine::PdfLimitException(engine::PdfLimitReason::pagePixels)));
    ASSERT_EQ(values.failureLines.size(), 1);
    EXPECT_EQ(values.failureLines[0], QStringLiteral("Anna / report.pdf: 문서가 처리 메모리 예산을 초과합니다. PDF를 나누거나 원본 이미지 용량을 줄여주세요."));
    EXPECT_EQ(values.limitAdvice, QStringLiteral("페이지 크기가 처리 한도를 넘어요. 페이지의 실제 크기를 줄여 다시 시도해 주세요."));

    recordExportFailure(values, *job, std::make_exception_ptr(engine::PdfLimitException(engine::PdfLimitReason::unknown)));
    // The test sets no resolution, so an unknown reason yields no advice, and the advice from the
    // previous failure is cleared instead of kept.
    EXPECT_EQ(values.limitAdvice, std::nullopt);

    recordExportFailure(values, *job, std::make_exception_ptr(FileSystemError("Output already exists, path = '/a/x.pdf'")));
    // Lines add up over the calls, so this is the third. Ordinary errors keep their own text after
    // the label.
    EXPECT_EQ(values.failureLines[2], QStringLiteral("Anna / report.pdf: FileSystemException: Output already exists, path = '/a/x.pdf'"));
}

TEST(ExportFailureRecorderTest, ALimitStopNamesTheSourceAndPageAboveTheAdvice)
{
    using engine::PdfLimitException;
    using engine::PdfLimitReason;
    struct Case {
        const char* name;
        PdfLimitException limit;
        int dpi;
        std::optional<QString> advice;
    };
    const QString decodeAdvice = QStringLiteral("페이지 이미지의 압축 해제 용량이 처리 한도를 넘어요. 원본 이미지 해상도를 줄여 주세요.");
    // The source is shown by its file name without the folder, followed by the page if one is
    // known. Advice for the specific reason wins over advice on the resolution, as the first case
    // shows at 300 DPI; the resolution's is used only where the reason has none.
    const Case cases[] = {
        {"a page of a source", PdfLimitException(PdfLimitReason::embeddedDecode, QStringLiteral("/in/scans/book.pdf"), 17),
         300, QStringLiteral("book.pdf · 17페이지 처리 한도 초과\n") + decodeAdvice},
        {"a whole source", PdfLimitException(PdfLimitReason::pdfBytes, QStringLiteral("/in/big.pdf")), 0,
         QStringLiteral("big.pdf\nPDF 데이터가 처리 한도를 넘어요. PDF를 나누거나 원본 이미지 용량을 줄여 주세요.")},
        {"a reason without advice takes the resolution's", PdfLimitException(PdfLimitReason::unknown, QStringLiteral("/in/big.pdf")),
         300, QStringLiteral("big.pdf\n150 DPI로 낮추거나, 페이지가 많은 PDF를 나눠 다시 시도해 주세요.")},
        {"no source", PdfLimitException(PdfLimitReason::embeddedDecode), 300, decodeAdvice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportRunValues values;
        values.dpi = c.dpi;
        const ExportJobRef job = succeeding("/a");
        values.jobLabels[job.get()] = QStringLiteral("Anna / book.pdf");
        recordExportFailure(values, *job, std::make_exception_ptr(c.limit));
        EXPECT_EQ(values.limitAdvice, c.advice);
        EXPECT_EQ(values.failureLines.size(), 1);
    }
}

TEST(DescribeErrorTest, PicksTheUserTextByKindInTheUiLanguage)
{
    shell::LocaleController english;
    english.setLocale(QLocale(QLocale::English));
    // Makes this controller the current one for the scope. It is declared after the controller and
    // therefore released before it.
    const shell::ScopedSettingsService<shell::LocaleController> scope(&english);
    struct Case {
        const char* name;
        std::exception_ptr error;
        QString expected;
    };
    // Messages double as lookup keys: the Korean text about the output folder has an English
    // entry, while an unknown text is shown as it is. A file error keeps its message and errno (17
    // is EEXIST on Linux), and a standard exception shows its what() text.
    const Case cases[] = {
        {"limit", std::make_exception_ptr(engine::PdfLimitException(engine::PdfLimitReason::pdfBytes)),
         QStringLiteral("The document exceeds the processing memory budget. Split the PDF or reduce source images.")},
        {"state message", std::make_exception_ptr(StateError(QStringLiteral("출력 폴더가 선택되지 않았습니다."))),
         QStringLiteral("No output folder is selected.")},
        {"disk full text form", std::make_exception_ptr(engine::DiskFullException()),
         QStringLiteral("The task stopped because storage is full. PDFs already saved are kept.")},
        {"format message the tables do not know", std::make_exception_ptr(FormatError(QStringLiteral("알 수 없는 문구"))),
         QStringLiteral("알 수 없는 문구")},
        {"file system", std::make_exception_ptr(FileSystemError(QStringLiteral("Finalize PDF"), EEXIST)),
         QStringLiteral("FileSystemException: Finalize PDF (OS Error: errno = 17)")},
        {"standard exception", std::make_exception_ptr(std::runtime_error("boom")), QStringLiteral("boom")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describeError(c.error), c.expected) << c.name;
}

TEST(DescribeErrorTest, EngineAndParserFailuresReadAsTheirKindInEveryLanguage)
{
    const auto engineFailure = [](const char* text) {
        return std::make_exception_ptr(engine::PdfEngineException(QString::fromUtf8(text)));
    };
    // Takes the error from the real parser, so the test follows whatever type the parser throws.
    std::exception_ptr notJson;
    try {
        parseJson(QStringLiteral("{not json"));
    } catch (...) {
        notJson = std::current_exception();
    }
    struct Case {
        const char* name;
        std::exception_ptr error;
        QString korean;
        QString english;
        // The engine's or parser's own words, which no language shows.
        QString detail;
    };
    // The engine's raw message decides the kind: "damaged PDF: ..." and "std::bad_alloc" get their
    // own sentences and an unfamiliar message gets the general one. A failed stage puts the
    // translated step name before the description of the error inside it.
    const Case cases[] = {
        {"password required", std::make_exception_ptr(engine::PdfPasswordRequiredException()),
         u"암호로 보호된 PDF입니다. 암호를 입력해 주세요."_qs, u"The PDF is protected by a password. Enter its password."_qs,
         u"PDF is password-protected"_qs},
        {"wrong password", std::make_exception_ptr(engine::PdfWrongPasswordException()), u"PDF 암호가 올바르지 않습니다."_qs,
         u"The PDF password is incorrect."_qs, u"Incorrect password"_qs},
        {"damaged file", engineFailure("damaged PDF: unable to find trailer dictionary while recovering damaged file"),
         u"PDF 파일이 손상되었거나 올바른 PDF가 아닙니다."_qs, u"The PDF file is damaged or is not a valid PDF."_qs,
         u"trailer"_qs},
        {"damaged file inside a failed step",
         std::make_exception_ptr(engine::PdfStageException(engine::pdf_stage::openSource, engineFailure("damaged PDF: xref not found"))),
         u"원본 PDF 열기 실패: PDF 파일이 손상되었거나 올바른 PDF가 아닙니다."_qs,
         u"Opening the source PDF failed: The PDF file is damaged or is not a valid PDF."_qs, u"xref"_qs},
        {"unreadable source", engineFailure("source read failed"), u"PDF 파일을 읽지 못했습니다."_qs,
         u"Could not read the PDF file."_qs, u"source read"_qs},
        {"unwritable output", engineFailure("sink write failed"), u"PDF 데이터를 쓰지 못했습니다."_qs,
         u"Could not write the PDF data."_qs, u"sink"_qs},
        {"out of memory", engineFailure("std::bad_alloc"), u"메모리가 부족하여 PDF를 처리하지 못했습니다."_qs,
         u"There was not enough memory to process the PDF."_qs, u"bad_alloc"_qs},
        {"unsupported security", std::make_exception_ptr(engine::RenderOpenError(engine::RenderOpenFailure::unsupportedSecurity)),
         u"지원하지 않는 보안 방식으로 보호된 PDF입니다."_qs,
         u"The PDF is protected with a security method that is not supported."_qs, u"scheme"_qs},
        {"any other engine failure", engineFailure("unknown editor handle"), u"PDF 엔진이 작업을 처리하지 못했습니다."_qs,
         u"The PDF engine could not complete the task."_qs, u"handle"_qs},
        {"text that is not JSON", notJson, u"데이터 형식이 올바르지 않습니다."_qs, u"The data is not in a valid format."_qs,
         u"json"_qs},
        {"data of the wrong shape", std::make_exception_ptr(TypeError(u"\"book\" must be a JSON object"_qs)),
         u"데이터 형식이 올바르지 않습니다."_qs, u"The data is not in a valid format."_qs, u"book"_qs},
    };
    // With "PDF" removed, any remaining ASCII letter betrays untranslated text: "PDF xref" leaves
    // " xref" and is caught. The text is taken by value because it is changed.
    const auto hasLatinBesidesPdf = [](QString text) {
        text.remove(u"PDF"_qs);
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter() && c.unicode() < 0x80; });
    };
    for (const char* tag : {"ko", "en", "ja", "zh-Hans", "zh-Hant"}) {
        shell::LocaleController language;
        // The result is dereferenced unchecked, so a tag added to the list must be one that
        // localeFromTag knows.
        language.setLocale(*shell::localeFromTag(QString::fromUtf8(tag)));
        const shell::ScopedSettingsService<shell::LocaleController> scope(&language);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(tag) + ": " + c.name);
            const QString text = describeError(c.error);
            // Ignores case, so the raw wording is also found when it is capitalised differently.
            EXPECT_FALSE(text.contains(c.detail, Qt::CaseInsensitive)) << text.toStdString();
            // A failed export shows it after its own translated prefix.
            const QString status = runErrorStatus(text, 0);
            if (QLatin1String(tag) == QLatin1String("ko")) {
                EXPECT_EQ(text, c.korean);
            } else if (QLatin1String(tag) == QLatin1String("en")) {
                EXPECT_EQ(text, c.english);
                EXPECT_EQ(status, u"A problem occurred while creating the PDF: "_qs + c.english);
            } else {
                // The other three languages have no expected sentences here. Instead the text must
                // contain neither Latin letters nor Hangul syllables (U+AC00 to U+D7A3), which
                // would show that it fell back to English or Korean. Checking the status covers
                // the translated prefix as well.
                EXPECT_FALSE(hasLatinBesidesPdf(status)) << status.toStdString();
                EXPECT_TRUE(std::none_of(status.begin(), status.end(), [](QChar ch) {
                    return ch.unicode() >= 0xAC00 && ch.unicode() <= 0xD7A3;
                })) << status.toStdString();
            }
        }
    }
}

TEST(DescribeErrorTest, KoreanWithoutALanguageChoice)
{
    // No controller is made current in this test, so the Korean source texts must come out without
    // any lookup service.
    EXPECT_EQ(describeError(std::make_exception_ptr(engine::PdfLimitException(engine::PdfLimitReason::unknown))),
              QStringLiteral("문서가 처리 메모리 예산을 초과합니다. PDF를 나누거나 원본 이미지 용량을 줄여주세요."));
    // This stage error carries plain text instead of an inner exception, and the text follows the
    // step name unchanged, path included.
    EXPECT_EQ(describeError(std::make_exception_ptr(
                  engine::PdfStageException(QStringLiteral("원본 PDF 읽기"), QStringLiteral("파일을 찾을 수 없습니다: /a.pdf")))),
              QStringLiteral("원본 PDF 읽기 실패: 파일을 찾을 수 없습니다: /a.pdf"));
}

namespace {

// A two-step job that logs its steps; its save waits one event-loop turn, as a flushed write does, so the
// next job can start meanwhile. `failMake`/`failSave` throw from that step; `stopInSave` presses stop there.
struct LoggedJob {
    QString name;
    // A null pointer, the default, means that the step succeeds.
    std::exception_ptr failMake = {};
    std::exception_ptr failSave = {};
    bool stopInSave = false;
};

// The log is held by reference and must outlive the batch. The run is shared because a save step
// may request a stop on it.
ExportJobRef loggedJob(const LoggedJob& spec, QStringList& log, std::shared_ptr<ExportRun> run)
{
    return makeExportJob("/" + spec.name, [spec, &log, run]() -> QCoro::Task<ExportJobSave> {
        log.append("make " + spec.name);
        if (spec.failMake)
            std::rethrow_exception(spec.failMake);
        // The make step hands its save step back as a closure, so the batch can hold a finished
        // output and decide later whether to save or drop it.
        co_return [spec, &log, run]() -> QCoro::Task<void> {
            log.append("save " + spec.name);
            // Gives up one event-loop turn, which is where "make B" can slip in between "save A"
            // and "saved A".
            co_await yieldToEventLoop();
            // The stop does not break off the save already under way: "saved" is still logged
            // after it.
            if (spec.stopInSave)
                run->requestStop();
            if (spec.failSave)
                std::rethrow_exception(spec.failSave);
            log.append("saved " + spec.name);
        };
    });
}

} // namespace

TEST(ExportBatchTest, TheNextOutputIsMadeWhileOneIsSavedAndEverythingElseKeepsItsOrder)
{
    const auto diskFull = std::make_exception_ptr(FileSystemError("write", ENOSPC));
    const auto broken = std::make_exception_ptr(StateError("broken source"));
    struct Case {
        const char* name;
        std::vector<LoggedJob> jobs;
        bool lookAhead;
        QStringList expected;
        int completed;
        int attempted;
    };
    // With a lookahead, making ahead is announced by "hold", and each hold here ends in one "show"
    // or "drop". The shown output is saved only after the previous one is counted. A dropped
    // output is not attempted: in the full-disk case B was made, yet attempted stays 1.
    const Case cases[] = {
        {"one after another without a lookahead", {{"A"}, {"B"}}, false,
         {"make A", "save A", "saved A", "progress 1", "make B", "save B", "saved B", "progress 2"}, 2, 2},
        {"the next one is made while one is saved, and shown once that one is counted", {{"A"}, {"B"}, {"C"}}, true,
         {"make A", "save A", "hold", "make B", "saved A", "progress 1", "show", "save B", "hold", "make C",
          "saved B", "progress 2", "show", "save C", "saved C", "progress 3"},
         3, 3},
        {"a stop during a save drops the output made ahead", {{"A", {}, {}, true}, {"B"}, {"C"}}, true,
         {"make A", "save A", "hold", "make B", "saved A", "progress 1", "drop"}, 1, 1},
        {"a full disk drops the output made ahead", {{"A", {}, diskFull}, {"B"}}, true,
         {"make A", "save A", "hold", "make B", "progress 1", "drop"}, 0, 1},
        {"a failed output is not saved and the next one is made after it", {{"A"}, {"B", broken}, {"C"}}, true,
         {"make A", "save A", "hold", "make B", "saved A", "progress 1", "show", "progress 2", "make C", "save C",
          "saved C", "progress 3"},
         2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = std::make_shared<ExportRun>();
        QStringList log;
        std::vector<ExportJobRef> jobs;
        for (const LoggedJob& spec : c.jobs)
            jobs.push_back(loggedJob(spec, log, run));
        ExportLookAhead lookAhead;
        // The first callback runs before an output is made ahead, the second when its fate is
        // known. Left empty, the batch makes and saves one job after another.
        if (c.lookAhead)
            lookAhead = {[&log] { log.append("hold"); }, [&log](bool show) { log.append(show ? "show" : "drop"); }};
        bool started = false;
        runTask(runExportBatch(
            run, jobs, [](const ExportJob&, std::exception_ptr) {},
            [&] {
                // Skips the call made at the start, before any job, so the log holds only progress
                // after an attempted job. The flag is new for each case.
                if (std::exchange(started, true))
                    log.append("progress " + QString::number(run->attempted()));
            },
            lookAhead));
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(run->completed(), c.completed);
        EXPECT_EQ(run->attempted(), c.attempted);
    }
}

/*
 * Checks how the export recorder times stages, numbers its reports and behaves when a listener or
 * a step throws. Some tests call beginStage and endStage directly, others go through the
 * runOptionalStage helpers, which wrap a step and may be given no recorder. Results are read back
 * from the JSON of stageReport and finishReport. Where durations matter, a hand-moved clock
 * replaces the real one, so the expected microseconds are exact.
 */
#include "common/async.h"
#include "common/errors.h"
#include "engine/pdf_errors.h"
#include "export/export_stage_recorder.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace dorvalink::exporting {
namespace {

using engine::runOptionalStage;
using engine::runOptionalStageSync;

// A clock the test moves by hand.
struct ManualClock {
    // Shared, so that the copy inside the lambda handed to the recorder sees later advances; a
    // plain integer would stay frozen at 1000 there.
    std::shared_ptr<std::int64_t> now = std::make_shared<std::int64_t>(1000);
    ExportStageRecorder::Clock clock() const
    {
        return [now = now] { return *now; };
    }
    void advance(std::int64_t us) const { *now += us; }
};

TEST(ExportStageRecorderTest, AnUnusedRecorderReportsIdle)
{
    ExportStageRecorder recorder(0, {});
    const Json report = recorder.stageReport();
    EXPECT_EQ(report["schema"], 2);
    EXPECT_EQ(report["time_unit"], "microseconds");
    EXPECT_EQ(report["sequence"], 1);
    EXPECT_EQ(report["active_stage"], "idle");
    EXPECT_EQ(report["last_stage"], "none");
    EXPECT_EQ(report["active_stage_elapsed_us"], 0);
    EXPECT_TRUE(report["stages"].empty());
    EXPECT_TRUE(report["custom_read"].empty());
    EXPECT_TRUE(report["stage_events"].empty());
    // Both kinds of report draw on one sequence counter, so the final report here is number 3.
    EXPECT_EQ(recorder.stageReport()["sequence"], 2);
    EXPECT_EQ(recorder.finishReport(0, 0, 0, 0)["sequence"], 3);
}

TEST(ExportStageRecorderTest, TimesStagesInEnumerationOrderAndKeepsTheLast32Events)
{
    ManualClock clock;
    ExportStageRecorder recorder(300, {}, clock.clock());
    for (int i = 0; i < 40; ++i) {
        // Even rounds run finalOpen and odd ones inputRead, 20 each, so inputRead adds up to 20 *
        // 10 = 200 us.
        const PdfExportStage stage = i % 2 ? PdfExportStage::inputRead : PdfExportStage::finalOpen;
        runOptionalStageSync(&recorder, stage, [&] { clock.advance(10); });
    }
    const Json report = recorder.stageReport();
    ASSERT_EQ(report["stage_events"].size(), 32u);
    EXPECT_EQ(report["stage_events"][0]["stage"], "finalOpen"); // event 49 of 80: the start of the 25th stage
    EXPECT_EQ(report["stage_events"][0]["event"], "start");
    EXPECT_EQ(report["stage_events"][31]["event"], "end");
    // finalOpen ran first and also sorts first by letter, so inputRead can lead only through the
    // order of the enumeration.
    EXPECT_EQ(report["stages"].begin().key(), "inputRead");
    EXPECT_EQ(report["stages"]["inputRead"]["calls"], 20);
    EXPECT_EQ(report["stages"]["inputRead"]["total_us"], 200);
    EXPECT_EQ(report["dpi"], 300);
    EXPECT_EQ(report["last_stage"], "inputRead");
}

TEST(ExportStageRecorderTest, NestedStagesEndIndependently)
{
    ManualClock clock;
    ExportStageRecorder recorder(0, {}, clock.clock());
    const auto outer = recorder.beginStage(PdfExportStage::outputFinalize);
    const auto inner = recorder.beginStage(PdfExportStage::diskWrite);
    clock.advance(7);
    // The outer stage ends first on purpose. The value returned by beginStage tells endStage which
    // run is meant, so the inner stage must stay active with its 7 us.
    recorder.endStage(PdfExportStage::outputFinalize, outer);
    Json report = recorder.stageReport();
    EXPECT_EQ(report["active_stage"], "diskWrite");
    EXPECT_EQ(report["active_stage_elapsed_us"], 7);
    recorder.endStage(PdfExportStage::diskWrite, inner);
    // The counts fit together: 2 completed, 1 failed and 2 unattempted make the 5 planned.
    const Json final = recorder.finishReport(2, 1, 5, 2);
    EXPECT_EQ(final["active_stage"], "idle");
    EXPECT_EQ(final["nested_stages"]["outputFinalize"][0], "diskWrite");
    EXPECT_EQ(final["planned_pdfs"], 5);
    EXPECT_EQ(final["completed_pdfs"], 2);
    EXPECT_EQ(final["failed_pdfs"], 1);
    EXPECT_EQ(final["unattempted_pdfs"], 2);
    clock.advance(1000);
    EXPECT_EQ(recorder.finishReport(2, 1, 5, 2)["elapsed_us"], final["elapsed_us"]); // the clock has stopped
}

TEST(ExportStageRecorderTest, AThrowingListenerEndsTheStageWithoutRunningTheStep)
{
    // The listener hears of a stage after its start is recorded but before the step runs, so
    // throwing here can still stop the work.
    ExportStageRecorder recorder(0, [](PdfExportStage stage) {
        if (stage == PdfExportStage::inputRead)
            throw engine::JobCancelledException();
    });
    bool ran = false;
    // The lambda is kept in a local because a coroutine reads its captures through the closure
    // object, which must outlive the task.
    auto step = [&]() -> QCoro::Task<int> {
        ran = true;
        co_return 1;
    };
    EXPECT_THROW(test::runTask(runOptionalStage<int>(&recorder, PdfExportStage::inputRead, step)),
                 engine::JobCancelledException);
    EXPECT_FALSE(ran);
    const Json report = recorder.stageReport();
    EXPECT_EQ(report["stages"]["inputRead"]["calls"], 1);
    // The start event has its matching end even though the step was skipped, so the stage does not
    // stay active.
    ASSERT_EQ(report["stage_events"].size(), 2u);
    EXPECT_EQ(report["stage_events"][0]["event"], "start");
    EXPECT_EQ(report["stage_events"][1]["event"], "end");
}

TEST(ExportStageRecorderTest, AFailingStepIsCountedAndItsErrorPassesUnchanged)
{
    ExportStageRecorder recorder(0, {});
    auto failing = []() -> QCoro::Task<void> {
        // Suspending first makes the error arise after a resume, not during the first call, so the
        // stage must still be open at that point.
        co_await yieldToEventLoop();
        throw StateError(QStringLiteral("boom"));
    };
    EXPECT_THROW(test::runTask(runOptionalStage<void>(&recorder, PdfExportStage::compositeSave, failing)), StateError);
    EXPECT_EQ(recorder.stageReport()["stages"]["compositeSave"]["calls"], 1);
    auto plain = []() -> QCoro::Task<int> { co_return 42; };
    // Without a recorder the helper just runs the step and hands back its result.
    EXPECT_EQ(test::runTask(runOptionalStage<int>(nullptr, PdfExportStage::inputRead, plain)), 42);
}

TEST(ExportStageRecorderTest, ReadStatsKeepOnlyNonNegativeIntegers)
{
    ExportStageRecorder recorder(0, {});
    // A negative number, a string and a missing key all become 0, and the unknown key is dropped.
    // The dump also fixes the order of the keys.
    recorder.setReadStats(Json::parse(R"({"requested": 5, "completed": -1, "failed": "x", "extra": 3})"));
    EXPECT_EQ(recorder.stageReport()["custom_read"].dump(),
              R"({"requested":5,"completed":0,"failed":0,"pending":0})");
}

TEST(PdfExportStageTest, NamesAndTexts)
{
    EXPECT_EQ(pdfExportStageName(PdfExportStage::rasterGeometryRestore), QStringLiteral("rasterGeometryRestore"));
    EXPECT_EQ(pdfExportStageText(PdfExportStage::outputFinalize), QStringLiteral("PdfExportStage.outputFinalize"));
}

} // namespace
} // namespace dorvalink::exporting

// The export run through the real stamping engine on small PDFs: the refusals before the dialog opens,
// every outcome's phase and text, complete outputs only after a stop, the workspace left as it was, and a
// window close while a run is under way.
#include "workspace_fixture.h"

#include "data/workspace_snapshot.h"
#include "engine/pdf_errors.h"
#include "export/export_phase.h"
#include "export/test_pdfs.h"
#include "support/temp_dir.h"
#include "workspace/control/export_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/export_dialog/export_progress_view.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;
using exporting::ExportPhase;

namespace {

// The constructor builds a workspace ready to export: one contact per text, one PDF per source
// name and a chosen output folder. The defaults make a single 200 by 300 page named a.pdf. A test
// may then change the recipe, probe or stamper, call exportNow and read the outcome from the
// dialogs and the output folder.
struct ExportFixture {
    explicit ExportFixture(const QStringList& texts, const QStringList& sourceNames = {QStringLiteral("a.pdf")},
                           const std::vector<QSizeF>& pages = {QSizeF(200, 300)})
    {
        // The restore and the font scan must have ended before the edits below, or a late restore
        // could replace the contacts and sources set here.
        fixture.start();
        auto& state = *fixture.state;
        QList<data::WatermarkContact> contacts;
        for (qsizetype i = 0; i < texts.size(); ++i)
            contacts.append(contactOf(QStringLiteral("t%1").arg(i), texts[i]));
        QStringList ids;
        for (const data::WatermarkContact& contact : std::as_const(contacts))
            ids.append(contact.id);
        state.task().replaceLibraryAndTask(data::ContactLibrary(contacts, {}), ids);
        QStringList paths;
        for (const QString& name : sourceNames)
            paths.append(sources.writeFile(name, pdfWithPages(pages)));
        state.sourcePdfs().listChecked(paths);
        fixture.chooseOutputFolder(output.path());
        // Rasterising is off by default so that pages do not run into bitmap limits; the tests
        // about those limits turn it on themselves.
        setUpRecipe(state, [](data::WatermarkSettings& recipe) { recipe.rasterizePages = false; });
        state.resetHistoryBaseline();
        // Taken last, so that it holds the contacts, sources and folder set above and later
        // differences come from the test or the export.
        workspaceBefore = state.captureWorkspaceSnapshot().json;
    }

    TestWorkspaceState& state() { return *fixture.state; }
    workspace::TextWorkspaceDialogs& dialogs() { return *fixture.dialogs; }
    // Returns when the export's coroutine has ended, whether it was refused, stopped or completed,
    // so the checks after it see a final state.
    void exportNow() { runTask(state().startExport()); }
    // Needs at least one snapshot, so it suits runs that reached the progress dialog. The
    // reference points into the dialogs' list and must not be kept across another run.
    const exporting::ExportProgressSnapshot& last() { return dialogs().progressSnapshots.last(); }
    // Searches subfolders, because outputs are saved in a folder per watermark, and includes
    // hidden files, so a leftover part file is counted too. Empty folders do not show up here.
    QStringList outputFiles() const
    {
        QStringList files;
        QDirIterator it(output.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }
    // Besides the workspace text, this checks that the controller has gone idle: a limit stop sets
    // limitStopped for a while, but the flag must be clear again once the run has ended.
    void expectWorkspaceUnchanged()
    {
        EXPECT_EQ(state().captureWorkspaceSnapshot().json, workspaceBefore);
        const workspace::ExportActivity activity = state().exportController().activity();
        EXPECT_FALSE(activity.running);
        EXPECT_FALSE(activity.limitStopped);
    }

    WorkspaceFixture fixture;
    TempDir sources;
    TempDir output;
    QString workspaceBefore;
};

// Runs the external qpdf tool on the files and expects exit code 0, which rules out warnings as
// well as errors. An empty list passes without a check, so callers that expect outputs must also
// count them. A qpdf that cannot start fails the assertion and ends this helper, but not the
// calling test.
void expectReadableByQpdf(const QStringList& files)
{
    for (const QString& file : files) {
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
        ASSERT_TRUE(qpdf.waitForFinished(60'000)) << "qpdf is needed for this test";
        EXPECT_EQ(qpdf.exitCode(), 0) << file.toStdString() << qpdf.readAllStandardOutput().toStdString();
    }
}

// The engine's stamping, failing for sources whose name contains `failing`.
exporting::OutputStamper stamperFailingFor(QString failing)
{
    // The captured text lives in the lambda and not in the coroutine, so the lambda must outlive
    // its running jobs; the fixture's stamper member keeps it.
    return [failing](exporting::OutputStampJob job) -> QCoro::Task<QByteArray> {
        // The match is on the full path, so the temporary folder's name counts too. The stage and
        // reason thrown here come back in the failure line as "원본 PDF 열기 실패: damaged".
        if (job.request.sourcePath.contains(failing))
            throw engine::PdfStageException(QStringLiteral("원본 PDF 열기"), QStringLiteral("damaged"));
        QCoro::Task<QByteArray> stamping = exporting::stampOutputWithEngine(std::move(job));
        co_return co_await std::move(stamping);
    };
}

} // namespace

TEST(WorkspaceExport, RefusalsBeforeTheDialogWriteNothing)
{
    QStringList manyTexts;
    // 251 texts with two PDFs give 502 outputs, just over the limit of 500; 250 texts would give
    // exactly 500.
    for (int i = 0; i < 251; ++i)
        manyTexts.append(QStringLiteral("text %1").arg(i));
    struct Case {
        const char* name;
        QStringList texts;
        QStringList sources;
        // Runs after the fixture is built and spoils one part of the working setup; left empty
        // when the texts and sources are enough to cause the refusal.
        std::function<void(ExportFixture&)> prepare;
        QString message; // empty: refused silently
    };
    // The messages are compared whole. The blank text's message begins with three spaces because
    // contactOf uses the text as the contact's name as well. The 255-letter text fits in 255 bytes
    // by itself and goes over once the source's name is added.
    const Case cases[] = {
        {"more than 500 outputs", manyTexts, {"a.pdf", "b.pdf"}, {},
         QStringLiteral("예상 결과 502개가 작업당 최대 500개를 초과합니다. PDF 또는 워터마크 선택을 줄여 여러 작업으로 나눠주세요. "
                        "선택한 항목은 유지됩니다.")},
        {"a text of blanks", {"Anna", "   "}, {"a.pdf"}, {}, QStringLiteral("   의 워터마크 문구를 입력해주세요.")},
        {"a required open password is missing", {"Anna"}, {"a.pdf"},
         [](ExportFixture& f) {
             setUpRecipe(f.state(), [](data::WatermarkSettings& recipe) {
                 recipe.protectPdf = true;
                 // Both switches are on and no password is entered, which is the state to be
                 // refused.
                 recipe.requireOpenPassword = true;
             });
         },
         QStringLiteral("PDF 열기 암호를 입력해주세요.")},
        {"a name longer than 255 bytes", {QString(256, QLatin1Char('x'))}, {"a.pdf"}, {},
         QStringLiteral("출력 파일명이 너무 깁니다. 워터마크 문구를 짧게 고쳐주세요.\n출력 전에 문구 또는 저장 위치를 고쳐주세요.")},
        {"255 letters with a.pdf still make too long a file name", {QString(255, QLatin1Char('x'))}, {"a.pdf"}, {},
         QStringLiteral("출력 파일명이 너무 깁니다. 워터마크 문구를 짧게 고쳐주세요.\n출력 전에 문구 또는 저장 위치를 고쳐주세요.")},
        {"a missing folder and a cancelled picker", {"Anna"}, {"a.pdf"},
         [](ExportFixture& f) { f.fixture.chooseOutputFolder(f.output.filePath(QStringLiteral("gone"))); }, QString()},
        {"less than 16 MiB free", {"Anna"}, {"a.pdf"},
         [](ExportFixture& f) {
             f.fixture.freeBytes = [](const QString&) -> QCoro::Task<std::optional<std::int64_t>> {
                 // One byte under the threshold: 16 * 1024 * 1024 is 16,777,216, so the probe
                 // answers 16,777,215.
                 co_return 16 * 1024 * 1024 - 1;
             };
         },
         QStringLiteral("저장 공간이 부족하여 작업을 중단했습니다. 이미 저장된 PDF는 유지됩니다.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportFixture fixture(c.texts, c.sources);
        // In the missing-folder case, chooseOutputFolder puts chosenFolder back to none after
        // picking the path, so a panel that the export opens itself is answered as cancelled.
        if (c.prepare)
            c.prepare(fixture);
        fixture.exportNow();
        EXPECT_EQ(fixture.dialogs().progressDialogsOpened, 0);
        EXPECT_TRUE(fixture.outputFiles().isEmpty());
        // Catches a watermark folder created before the refusal, which the file search above would
        // miss when it is empty.
        EXPECT_TRUE(QDir(fixture.output.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        EXPECT_EQ(fixture.dialogs().messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_FALSE(fixture.state().exportController().isRunning());
    }
}

TEST(WorkspaceExport, ASuccessfulRunSavesEveryOutputAndRemembersItsSettings)
{
    // Two texts with two sources give four outputs in two folders. The second text has Korean
    // letters and a space, so such names are tried as well.
    ExportFixture fixture({QStringLiteral("Anna"), QStringLiteral("홍길동 님")}, {"a.pdf", "b.pdf"});
    setUpRecipe(fixture.state(), [](data::WatermarkSettings& recipe) { recipe.protectPdf = true; });
    fixture.exportNow();

    const exporting::ExportProgressSnapshot& last = fixture.last();
    EXPECT_EQ(last.phase, ExportPhase::success);
    EXPECT_EQ(last.saved, 4);
    ASSERT_TRUE(last.status);
    // Only the start is compared, since the elapsed time that follows differs from run to run.
    EXPECT_TRUE(last.status->startsWith(QStringLiteral("4개의 PDF를 워터마크별 폴더에 저장했습니다.\n소요 시간: ")));
    EXPECT_EQ(last.completedFolderPaths.size(), 2);
    EXPECT_EQ(fixture.state().exportController().activity().savedCount, 4);
    const QStringList files = fixture.outputFiles();
    EXPECT_EQ(files.size(), 4);
    // qpdf gets no password, so this also shows that the outputs open without one although
    // protectPdf is on.
    expectReadableByQpdf(files);
    ASSERT_TRUE(fixture.state().document().recipeBook().lastUsedSettings());
    EXPECT_TRUE(data::watermarkSettingsEquals(*fixture.state().document().recipeBook().lastUsedSettings(),
                                              fixture.state().document().recipe()));
    // A new PresetStore reads the same preferences, which shows that the settings were written and
    // not just kept in the document.
    EXPECT_TRUE(data::PresetStore(fixture.fixture.store).readSavedPresets().lastUsed);
    fixture.expectWorkspaceUnchanged();
}

TEST(WorkspaceExport, PreviewsWaitForTheRunAndGoOnAfterIt)
{
    ExportFixture fixture({QStringLiteral("Anna")}, {"a.pdf", "b.pdf"});
    auto& state = fixture.state();
    // Showing a contact makes the grid want previews and arms the pause; without it
    // armedPreviewPause would return null below.
    state.task().showContactInEditor(state.document().library().contacts.first());
    QCoro::Task<void> exporting = state.startExport();
    ASSERT_TRUE(state.exportController().isRunning());
    // The pause runs out while the export is held at its first wait, so a preview loop that
    // ignored the run would have its chance to start here.
    fixture.fixture.armedPreviewPause()->fire();
    EXPECT_TRUE(fixture.fixture.previews->stampedPaths.isEmpty());
    runTask(std::move(exporting));
    // The wish for previews must survive the run: both sources are stamped afterwards, in list
    // order, with no further trigger from the test.
    EXPECT_TRUE(settle([&] { return fixture.fixture.previews->stampedPaths == state.document().sources().paths(); }));
}

TEST(WorkspaceExport, SomeFailedOutputsEndPartialWithTheirLines)
{
    // Of the four outputs, the two from broken.pdf fail, one for each text. The run must go on
    // past them, giving 2 saved and 2 failed.
    ExportFixture fixture({QStringLiteral("Anna"), QStringLiteral("Ben")}, {"a.pdf", "broken.pdf"});
    fixture.fixture.stamper =
        stamperFailingFor(QStringLiteral("broken"));
    fixture.exportNow();

    const exporting::ExportProgressSnapshot& last = fixture.last();
    EXPECT_EQ(last.phase, ExportPhase::partial);
    EXPECT_EQ(last.saved, 2);
    EXPECT_EQ(last.failed, 2);
    EXPECT_EQ(last.failures, (QStringList{QStringLiteral("Anna / broken.pdf: 원본 PDF 열기 실패: damaged"),
                                          QStringLiteral("Ben / broken.pdf: 원본 PDF 열기 실패: damaged")}));
    ASSERT_TRUE(last.status);
    EXPECT_TRUE(last.status->startsWith(
        QStringLiteral("2개의 PDF를 워터마크별 폴더에 저장했습니다.\n2개는 만들지 못했습니다.\n소요 시간: ")));
    expectReadableByQpdf(fixture.outputFiles());
    fixture.expectWorkspaceUnchanged();
}

TEST(WorkspaceExport, AStopMidRunLeavesOnlyCompleteOutputs)
{
    ExportFixture fixture({QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Cleo")}, {"a.pdf"});
    int stamped = 0;
    const auto dialogs = fixture.fixture.dialogs;
    fixture.fixture.stamper =
        [&stamped, dialogs](exporting::OutputStampJob job) -> QCoro::Task<QByteArray> {
        QCoro::Task<QByteArray> stamping = exporting::stampOutputWithEngine(std::move(job));
        // The stop is pressed after the engine has finished the second output but before its bytes
        // are handed back, so the run must check for a stop between stamping and saving. That
        // leaves 1 saved out of 3.
        QByteArray bytes = co_await std::move(stamping);
        if (++stamped == 2)
            dialogs->pressStop(); // the second output's bytes are dropped
        co_return bytes;
    };
    fixture.exportNow();

    const exporting::ExportProgressSnapshot& last = fixture.last();
    EXPECT_EQ(last.phase, ExportPhase::stopped);
    EXPECT_EQ(last.saved, 1);
    const QStringList files = fixture.outputFiles();
    ASSERT_EQ(files.size(), 1);
    // Part files carry this marker while they are being written; an output under its final name
    // must not.
    EXPECT_FALSE(files.first().contains(QStringLiteral(".dorvalink-part-")));
    expectReadableByQpdf(files);
    fixture.expectWorkspaceUnchanged();
}

TEST(WorkspaceExport, AFullDiskMidRunEndsWithItsCounts)
{
    ExportFixture fixture({QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Cleo")}, {"a.pdf"});
    // The run's own check and the first write see room; the second write finds the disk full.
    auto calls = std::make_shared<int>(0);
    fixture.fixture.freeBytes =
        [calls](const QString&) -> QCoro::Task<std::optional<std::int64_t>> {
        // Calls 1 to 3 answer 2^40 bytes and later calls answer 0. The 3 depends on how often the
        // export probes before its second write, so a change in that number must be matched here.
        // The counter is shared so that copies of the probe count together.
        co_return ++*calls <= 3 ? std::optional<std::int64_t>(std::int64_t(1) << 40) : std::optional<std::int64_t>(0);
    };
    fixture.exportNow();

    const exporting::ExportProgressSnapshot& last = fixture.last();
    EXPECT_EQ(last.phase, ExportPhase::partial);
    EXPECT_EQ(last.saved, 1);
    // The counts add up to the three outputs: one saved, one failed on the full disk and one not
    // tried.
    EXPECT_EQ(last.status, QStringLiteral("저장 공간이 부족하여 작업을 중단했습니다. 이미 저장된 PDF는 유지됩니다.\n"
                                          "완료 1개 · 실패 1개 · 미시도 1개"));
    EXPECT_EQ(fixture.outputFiles().size(), 1);
    fixture.expectWorkspaceUnchanged();
}

TEST(WorkspaceExport, ThePreflightRefusesAPageTooLargeToRasterise)
{
    // At 300 DPI a page of 842 by 1191 points becomes about 3508 by 4963 pixels, or some 17
    // million.
    ExportFixture fixture({QStringLiteral("Anna")}, {"a3.pdf"}, {QSizeF(842, 1191)});
    setUpRecipe(fixture.state(), [](data::WatermarkSettings& recipe) {
        recipe.rasterizePages = true;
        recipe.rasterDpi = 300;
    });
    // Taken again after the recipe change, so that the final comparison measures the export and
    // not this setup.
    fixture.workspaceBefore = fixture.state().captureWorkspaceSnapshot().json;
    fixture.exportNow();

    const exporting::ExportProgressSnapshot& last = fixture.last();
    EXPECT_EQ(last.phase, ExportPhase::preflightBlocked);
    EXPECT_EQ(last.failed, 1);
    ASSERT_EQ(last.failures.size(), 1);
    EXPECT_TRUE(last.failures.first().startsWith(QStringLiteral("a3.pdf · ")));
    ASSERT_TRUE(last.limitAdvice);
    // The advice repeats the failure line and then goes on with text on a new line.
    EXPECT_TRUE(last.limitAdvice->startsWith(last.failures.first() + QLatin1Char('\n')));
    EXPECT_TRUE(fixture.outputFiles().isEmpty());
    fixture.expectWorkspaceUnchanged();
}

TEST(WorkspaceExport, AProcessingLimitInsideAnOutputStopsTheRun)
{
    ExportFixture fixture({QStringLiteral("Anna"), QStringLiteral("Ben")}, {"a.pdf"});
    // The flag is gone by the time the run ends, so it is sampled at each change signal and
    // remembered once seen.
    bool limitShown = false;
    QObject::connect(&fixture.state(), &workspace::WorkspaceScreenState::changed,
                     [&] { limitShown = limitShown || fixture.state().exportController().activity().limitStopped; });
    fixture.fixture.stampEngine.budget.maxPdfBytes = 64; // every source is now too large to hold
    fixture.exportNow();

    const exporting::ExportProgressSnapshot& last = fixture.last();
    EXPECT_EQ(last.phase, ExportPhase::memoryStopped);
    EXPECT_EQ(last.saved, 0);
    // The second output is not tried: a processing limit ends the whole run, unlike the damaged
    // source above, which costs just its own outputs.
    EXPECT_EQ(last.attempted, 1);
    EXPECT_TRUE(last.limitAdvice);
    EXPECT_TRUE(limitShown);
    EXPECT_TRUE(fixture.outputFiles().isEmpty());
    fixture.expectWorkspaceUnchanged();
}

TEST(WorkspaceExport, ALimitStopNamesTheSourceAndPageThatHitIt)
{
    ExportFixture fixture({QStringLiteral("Anna")}, {"a.pdf"}, {QSizeF(100, 100)});
    // book.pdf joins a.pdf in the list, so Anna has two outputs: the one from a.pdf is saved
    // before the other hits the limit.
    fixture.state().sourcePdfs().listChecked(
        {fixture.sources.writeFile(QStringLiteral("book.pdf"), pdfWithPages({QSizeF(100, 100), QSizeF(1000, 1500)}))});
    setUpRecipe(fixture.state(), [](data::WatermarkSettings& recipe) {
        recipe.rasterizePages = true;
        // The large page becomes about 2083 by 3125 pixels, which at 4 bytes each is the 26 MB
        // named below. A page of 100 by 100 points is about 208 pixels square, or 0.17 MB.
        recipe.rasterDpi = 150;
    });
    fixture.workspaceBefore = fixture.state().captureWorkspaceSnapshot().json;
    // The pages of a.pdf and the first of book.pdf fit at 150 DPI with their stamp images; the second page of
    // book.pdf (about 26 MB as a bitmap) does not.
    fixture.fixture.stampEngine.budget.maxEmbeddedDecodeBytes = 8'000'000;
    fixture.exportNow();

    const exporting::ExportProgressSnapshot& last = fixture.last();
    EXPECT_EQ(last.phase, ExportPhase::memoryStopped);
    EXPECT_EQ(last.saved, 1);
    // The page is counted from 1 within its own source, so the second page of book.pdf is 2
    // although it is the third page handled.
    const QString named = QStringLiteral("book.pdf · 2페이지 처리 한도 초과\n"
                                         "페이지 이미지의 압축 해제 용량이 처리 한도를 넘어요. 원본 이미지 해상도를 줄여 주세요.");
    EXPECT_EQ(last.limitAdvice, std::optional(named));
    EXPECT_EQ(workspace::exportProgressView(last, {}).limitAdvice, named);
    // The first page of book.pdf fits, yet no file is left for that source: an output is saved
    // whole or not at all.
    EXPECT_EQ(fixture.outputFiles().size(), 1);
    fixture.expectWorkspaceUnchanged();
}

TEST(WorkspaceExport, ClosingTheWindowDuringARunStopsItWaitsAndQuitsWithoutAsking)
{
    ExportFixture fixture({QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Cleo")}, {"a.pdf"});
    // A changed active recipe would be asked about on an ordinary close.
    workspace::RecipeController& recipes = fixture.state().recipeController();
    const data::WatermarkPreset draft{QStringLiteral("r"), QStringLiteral("R"), fixture.state().document().recipe()};
    // The recipe must be stored before it can be picked as the active one. Raising the font size
    // afterwards makes the screen differ from the stored copy.
    ASSERT_TRUE(runTask(recipes.persistRecipes([draft](data::SavedPresets stored) {
        stored.presets.append(draft);
        return stored;
    })));
    recipes.selectRecipeFromPicker(draft.id);
    setUpRecipe(fixture.state(), [](data::WatermarkSettings& recipe) { recipe.fontSize += 1; });
    ASSERT_TRUE(recipes.isActiveRecipeModified());
    // The dialogs are told not to close the progress themselves, so finding it closed at the end
    // is the work of the window close.
    fixture.fixture.dialogs->closeProgressWhenFinished = false;
    SharedPromise<void> firstStarted;
    fixture.fixture.stamper =
        [firstStarted](exporting::OutputStampJob job) mutable -> QCoro::Task<QByteArray> {
        // Resolved before the engine starts, so the test knows that the run has reached its first
        // output.
        firstStarted.resolve();
        QCoro::Task<QByteArray> stamping = exporting::stampOutputWithEngine(std::move(job));
        co_return co_await std::move(stamping);
    };

    QCoro::Task<void> exporting = fixture.state().startExport();
    // Without this wait the close could arrive during the checks before the run and would not test
    // a stop under way.
    runTask([](SharedPromise<void> started) -> QCoro::Task<void> { co_await started; }(firstStarted));
    fixture.fixture.window.sendEvent(QStringLiteral("close"));
    runTask(std::move(exporting));

    EXPECT_EQ(fixture.fixture.window.destroyCalls, 1);
    // The recipe is still modified, so an ordinary close would have asked; closing during a run
    // must skip the question.
    EXPECT_TRUE(fixture.dialogs().recipeQuestions.isEmpty());
    EXPECT_FALSE(fixture.dialogs().isProgressOpen());
    EXPECT_EQ(fixture.last().phase, ExportPhase::stopped);
    // How many outputs finish before the stop depends on timing, so the test asks just for fewer
    // than all three, and those saved must be readable.
    EXPECT_LT(fixture.last().saved, 3);
    expectReadableByQpdf(fixture.outputFiles());
}

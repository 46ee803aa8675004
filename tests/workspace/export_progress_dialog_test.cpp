// The export progress dialog: what it shows for a snapshot (a display-free view, by table), and the
// widget driven by published snapshots: the Stop button, the completion sound and the plane, folders.
#include "export/export_progress_notifier.h"
#include "platform/method_channel.h"
#include "shell/kit/animation_settings.h"
#include "support/run_task.h"
#include "workspace/export_dialog/export_progress_dialog.h"
#include "workspace/export_dialog/export_progress_view.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::workspace;
using namespace std::chrono_literals;
using exporting::ExportPhase;
using exporting::ExportProgressSnapshot;

namespace {

// Starts from the initial snapshot, so fields not set here keep their defaults. A negative
// attempted is replaced by saved: (working, 4, 1) has one output attempted and one saved.
ExportProgressSnapshot snapshotOf(ExportPhase phase, int planned, int saved, int attempted = -1)
{
    ExportProgressSnapshot snapshot = ExportProgressSnapshot::initial(planned);
    snapshot.phase = phase;
    snapshot.saved = saved;
    snapshot.attempted = attempted < 0 ? saved : attempted;
    return snapshot;
}

// Qt's warnings about pixmaps while the object lives.
class PixmapWarnings {
public:
    // The handler is swapped for the object's life and the former one put back at its end.
    // Clearing the list keeps the warnings of an earlier object out.
    PixmapWarnings() : m_previous(qInstallMessageHandler(&record)) { lines().clear(); }
    ~PixmapWarnings() { qInstallMessageHandler(m_previous); }
    // Static, since Qt takes a plain function as its message handler and gives it no object to
    // write to. Two objects alive at once would therefore share one list.
    static QStringList& lines()
    {
        static QStringList recorded;
        return recorded;
    }

private:
    // Messages that do not mention a pixmap are dropped while this handler is in place, not passed
    // on to the former one.
    static void record(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (message.contains(QLatin1String("pixmap"), Qt::CaseInsensitive))
            lines().append(message);
    }
    QtMessageHandler m_previous;
};

} // namespace

TEST(ExportProgressView, TitleBarAndLabelFollowTheSnapshot)
{
    struct Case {
        const char* name;
        ExportProgressSnapshot snapshot;
        bool completionShown;
        QString title;
        double bar;
        QString label;
    };
    // 3 of 12 pages and 1 of 4 outputs both come to 0.25, so this row expects the same bar and
    // label as the one by saved outputs.
    ExportProgressSnapshot rasterising = snapshotOf(ExportPhase::working, 4, 1, 1);
    rasterising.rasterPagesDone = 3;
    rasterising.rasterPagesTotal = 12;
    // The bar and the label may differ. A complete success reads 100% while its bar holds at 0.99
    // until completionShown is set; a partial one shows 3/4 = 0.75 even with the flag. The count
    // of processed outputs appears while working or stopping and goes once the run has ended. A
    // limit stop has an empty label and a bar at 0.
    const Case cases[] = {
        {"nothing planned", snapshotOf(ExportPhase::working, 0, 0), false, "PDF 만드는 중", 0,
         "0% · 저장 0/0개 · 처리 0/0개"},
        {"by saved outputs", snapshotOf(ExportPhase::working, 4, 1), false, "PDF 만드는 중", 0.25,
         "25% · 저장 1/4개 · 처리 1/4개"},
        {"by rasterised pages", rasterising, false, "PDF 만드는 중", 0.25, "25% · 저장 1/4개 · 처리 1/4개"},
        {"a complete success waits at 99 % until announced", snapshotOf(ExportPhase::success, 4, 4), false,
         "PDF 만들기 완료", 0.99, "100% · 저장 4/4개"},
        {"then fills the bar", snapshotOf(ExportPhase::success, 4, 4), true, "PDF 만들기 완료", 1, "100% · 저장 4/4개"},
        {"partial never reaches 100", snapshotOf(ExportPhase::partial, 4, 3, 4), true, "일부 PDF 만들기 완료", 0.75,
         "75% · 저장 3/4개"},
        {"stopping", snapshotOf(ExportPhase::stopping, 4, 1), false, "중단하는 중…", 0.25, "25% · 저장 1/4개 · 처리 1/4개"},
        {"stopped", snapshotOf(ExportPhase::stopped, 4, 1), false, "PDF 만들기 중단됨", 0.25, "25% · 저장 1/4개"},
        {"failed", snapshotOf(ExportPhase::failed, 4, 0, 4), false, "PDF를 만들지 못했습니다", 0, "0% · 저장 0/4개"},
        {"memory stopped", snapshotOf(ExportPhase::memoryStopped, 4, 1), false, "생성이 중단됐어요", 0, ""},
        {"pre-flight blocked", snapshotOf(ExportPhase::preflightBlocked, 4, 0), false, "생성을 시작할 수 없어요", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportDialogFlags flags;
        flags.completionShown = c.completionShown;
        const ExportProgressView view = exportProgressView(c.snapshot, flags);
        EXPECT_EQ(view.title, c.title);
        EXPECT_DOUBLE_EQ(view.barFraction, c.bar);
        EXPECT_EQ(view.progressLabel, c.label);
    }
}

TEST(ExportProgressView, ALimitStopShowsItsHintCountsAdviceAndButtons)
{
    struct Case {
        const char* name;
        ExportPhase phase;
        int dpi;
        // When the run gives no advice, the view picks one by the DPI: at 300 it suggests lowering
        // to 150, at 150 it suggests splitting or smaller images instead, and at 0, without
        // rasterising, it no longer speaks of many pages.
        std::optional<QString> advice;
        int saved;
        QString hint;
        QString expectedAdvice;
        // True in the rows with at least one saved PDF. The folder path is set in all of them, so
        // the path alone does not enable the button.
        bool openEnabled;
    };
    const Case cases[] = {
        {"blocked at 300 DPI", ExportPhase::preflightBlocked, 300, std::nullopt, 0,
         "페이지 처리 한도를 확인한 결과, 아직 PDF 생성을 시작하지 않았어요. 설정이나 원본 파일을 조정해 주세요.",
         "150 DPI로 낮추거나, 페이지가 많은 PDF를 나눠 다시 시도해 주세요.", false},
        {"stopped at 150 DPI", ExportPhase::memoryStopped, 150, std::nullopt, 2,
         "문서의 처리 크기가 한도를 넘어 작업을 멈췄어요. 완료된 PDF는 보관돼요.",
         "페이지가 많은 PDF를 나누거나 원본 이미지 용량을 줄여 다시 시도해 주세요.", true},
        {"without rasterising", ExportPhase::memoryStopped, 0, std::nullopt, 0,
         "문서의 처리 크기가 한도를 넘어 작업을 멈췄어요. 완료된 PDF는 보관돼요.",
         "PDF를 나누거나 원본 이미지 용량을 줄여 다시 시도해 주세요.", false},
        {"the run's own advice wins", ExportPhase::memoryStopped, 300, QStringLiteral("a.pdf\n조언"), 1,
         "문서의 처리 크기가 한도를 넘어 작업을 멈췄어요. 완료된 PDF는 보관돼요.", "a.pdf\n조언", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportProgressSnapshot snapshot = snapshotOf(c.phase, 5, c.saved, 3);
        snapshot.failed = 1;
        snapshot.dpi = c.dpi;
        snapshot.limitAdvice = c.advice;
        snapshot.outputFolderPath = QStringLiteral("/out/batch");
        // A limit stop has a layout of its own: the failure given here must not turn up in the
        // view's list.
        snapshot.failures = {QStringLiteral("a.pdf · 1페이지 처리 한도 초과")};
        const ExportProgressView view = exportProgressView(snapshot, {});
        EXPECT_TRUE(view.limitStop);
        EXPECT_EQ(view.limitHint, c.hint);
        // Not made is planned minus saved minus failed: 5 - 2 - 1 = 2 for the second row. The 3
        // attempted play no part.
        EXPECT_EQ(view.limitCounts, QStringLiteral("완료 %1개 · 실패 1개 · 미생성 %2개").arg(c.saved).arg(4 - c.saved));
        EXPECT_EQ(view.limitAdvice, c.expectedAdvice);
        EXPECT_TRUE(view.failures.isEmpty());
        EXPECT_FALSE(view.showStop);
        EXPECT_EQ(view.closeLabel, QStringLiteral("설정으로 돌아가기"));
        EXPECT_EQ(view.openFolderLabel, QStringLiteral("완료 파일 열기"));
        EXPECT_EQ(view.openFolderEnabled, c.openEnabled);
    }
}

TEST(ExportProgressView, RunningStoppingAndFinishedLines)
{
    ExportProgressSnapshot working = snapshotOf(ExportPhase::working, 10, 2, 3);
    working.elapsedSeconds = 3;
    working.rasterPagesTotal = 20;
    working.rasterPagesDone = 5;
    working.status = QStringLiteral("a.pdf · PDF 저장 중");
    ExportProgressView view = exportProgressView(working, {});
    EXPECT_EQ(view.stageLine, QStringLiteral("a.pdf · PDF 저장 중"));
    EXPECT_EQ(view.elapsedLabel, QStringLiteral("경과 3초"));
    EXPECT_EQ(view.rasterLabel, QStringLiteral("이미지화 완료 5 / 20페이지"));
    EXPECT_TRUE(view.stopEnabled);
    EXPECT_EQ(view.stopLabel, QStringLiteral("중단"));

    // A pressed Stop button changes at once, before the phase does.
    ExportDialogFlags pressed;
    pressed.stopPressed = true;
    view = exportProgressView(working, pressed);
    EXPECT_FALSE(view.stopEnabled);
    EXPECT_EQ(view.stopLabel, QStringLiteral("중단하는 중…"));

    // The copy still carries 5 of 20 pages, so the empty raster label comes from the phase and not
    // from missing counts.
    ExportProgressSnapshot stopping = working;
    stopping.phase = ExportPhase::stopping;
    view = exportProgressView(stopping, {});
    EXPECT_EQ(view.stoppingMessage, QStringLiteral("안전하게 중단하는 중입니다. 이미 저장된 파일과 폴더는 그대로 남습니다."));
    EXPECT_TRUE(view.rasterLabel.isEmpty());
    stopping.stopSlow = true;
    EXPECT_EQ(exportProgressView(stopping, {}).stoppingMessage,
              QStringLiteral("중단 요청을 받았어요. 현재 처리 단계가 끝나기를 기다리고 있어요. 완료된 PDF는 보관돼요."));

    ExportProgressSnapshot stopped = snapshotOf(ExportPhase::stopped, 10, 0);
    EXPECT_EQ(exportProgressView(stopped, {}).stoppedMessage, QStringLiteral("저장된 PDF는 없어요."));
    stopped.saved = 3;
    EXPECT_EQ(exportProgressView(stopped, {}).stoppedMessage, QStringLiteral("완료된 PDF 3개는 저장됐어요."));

    ExportProgressSnapshot partial = snapshotOf(ExportPhase::partial, 30, 5, 30);
    for (int i = 1; i <= 25; ++i)
        partial.failures.append(QStringLiteral("line %1").arg(i));
    partial.folderCount = 2;
    // A folder's name is what follows the last slash. The path ending in a slash gives an empty
    // name and still counts as a folder.
    partial.completedFolderPaths = {QStringLiteral("/out/batch/Anna"), QStringLiteral("/out/batch/")};
    view = exportProgressView(partial, {});
    EXPECT_EQ(view.failures.split(QStringLiteral("\n\n")).size(), 20);
    EXPECT_TRUE(view.failures.endsWith(QStringLiteral("line 20")));
    EXPECT_EQ(view.completedFoldersLabel, QStringLiteral("완성된 폴더 2/2개"));
    ASSERT_EQ(view.completedFolders.size(), 2);
    EXPECT_EQ(view.completedFolders[0].name, QStringLiteral("Anna"));
    EXPECT_EQ(view.completedFolders[1].name, QString());
    EXPECT_EQ(view.closeLabel, QStringLiteral("닫기"));
}

class ExportProgressDialogTest : public ::testing::Test {
protected:
    // The animation switch is shared by all tests in the process, so it is set before each test
    // and restored after it, even when one has turned it off and failed early.
    void SetUp() override { shell::setAnimationsEnabled(true); }
    void TearDown() override
    {
        // The registry outlives the fixture while the sound handler captures it, so the handler
        // must go before the fixture does, or a later call would reach a destroyed object.
        platform::ChannelRegistry::instance().removeHandler(QStringLiteral("com.kestrowline.app/completion_sound"));
        shell::setAnimationsEnabled(true);
    }

    std::unique_ptr<ExportProgressDialog> makeDialog()
    {
        ExportProgressDialogInputs inputs;
        inputs.snapshots = notifier;
        inputs.onStop = [this] { ++stops; };
        inputs.openFolder = [this](QString path) -> QCoro::Task<void> {
            openedFolders.append(path);
            if (folderOpenFails)
                throw std::runtime_error("no folder");
            co_return;
        };
        auto dialog = std::make_unique<ExportProgressDialog>(inputs);
        dialog->show();
        return dialog;
    }
    // Records the completion-sound channel's calls; "play" answers only when released.
    void listenToSound()
    {
        platform::ChannelRegistry::instance().setHandler(
            QStringLiteral("com.kestrowline.app/completion_sound"),
            [this](platform::MethodCall call) -> QCoro::Task<platform::MethodReply> {
                soundCalls.append(call.method);
                // play keeps its caller waiting until the test resolves soundReleased, which holds
                // the dialog in the moment between success and its announcement. Any other method,
                // such as stop, is answered at once.
                if (call.method == QLatin1String("play")) {
                    const SharedPromise<void> release = soundReleased;
                    co_await release;
                }
                co_return platform::MethodReply::success();
            });
    }

    std::shared_ptr<exporting::ExportProgressNotifier> notifier =
        std::make_shared<exporting::ExportProgressNotifier>(ExportProgressSnapshot::initial(2));
    int stops = 0;
    QStringList openedFolders;
    bool folderOpenFails = false;
    QStringList soundCalls;
    SharedPromise<void> soundReleased;
};

TEST_F(ExportProgressDialogTest, TheBrandRowAndThePlaneShowTheirImages)
{
    // Made before the dialog, so that warnings raised while its images load are caught too.
    const PixmapWarnings warnings;
    auto dialog = makeDialog();
    for (const char* key : {"export-brand-icon", "export-wordmark", "export-plane"}) {
        SCOPED_TRACE(key);
        const auto* image = dialog->findChild<QLabel*>(QString::fromLatin1(key));
        ASSERT_NE(image, nullptr);
        // A label whose image was not found still exists; its null pixmap gives it away.
        EXPECT_FALSE(image->pixmap().isNull());
    }
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ExportProgressDialogTest, StopTurnsToStoppingAtOnceAndCallsTheRunOnce)
{
    auto dialog = makeDialog();
    auto* stop = dialog->findChild<QPushButton*>(QStringLiteral("export-stop"));
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(stop->isEnabled());
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_EQ(stops, 1);
    // No snapshot was published, so the change comes from the click alone. Disabling the button is
    // what keeps a second click from stopping the run twice.
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(stop->text(), QStringLiteral("중단하는 중…"));
    EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("export-return-settings"))->isVisible());
}

TEST_F(ExportProgressDialogTest, ProgressWithinAPhaseIsShownCoalescedAndAPhaseChangeAtOnce)
{
    auto dialog = makeDialog();
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("export-progress-label"));
    const QString before = label->text();

    // A stage start after every few milliseconds: the dialog draws the latest of them, not each one.
    notifier->publish(snapshotOf(ExportPhase::working, 2, 0, 1));
    notifier->publish(snapshotOf(ExportPhase::working, 2, 1, 1));
    // Read without returning to the event loop, so the delayed drawing has had no chance to run.
    EXPECT_EQ(label->text(), before);
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->text() == QStringLiteral("50% · 저장 1/2개 · 처리 1/2개"); }));

    // This one would wait its turn, but the change to stopping right after it is drawn
    // immediately: the label shows 2 of 2 processed without another turn of the event loop.
    notifier->publish(snapshotOf(ExportPhase::working, 2, 1, 2));
    notifier->publish(snapshotOf(ExportPhase::stopping, 2, 1, 2));
    EXPECT_EQ(dialog->view().title, QStringLiteral("중단하는 중…"));
    EXPECT_EQ(label->text(), QStringLiteral("50% · 저장 1/2개 · 처리 2/2개"));
}

TEST_F(ExportProgressDialogTest, ACompleteSuccessPlaysOnceWaitsAt99AndThePlaneFliesOff)
{
    listenToSound();
    auto dialog = makeDialog();
    ExportProgressSnapshot success = snapshotOf(ExportPhase::success, 2, 2);
    success.outputFolderPath = QStringLiteral("/out");
    notifier->publish(success);
    notifier->publish(success);
    EXPECT_EQ(soundCalls, QStringList{QStringLiteral("play")});
    // The sound has not answered yet, so the bar waits although the label already reads 100%.
    EXPECT_DOUBLE_EQ(dialog->view().barFraction, 0.99);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("export-progress-label"))->text(), QStringLiteral("100% · 저장 2/2개"));

    // Spied on before the sound is released, or a quick flight could finish unseen.
    QSignalSpy flown(dialog.get(), &ExportProgressDialog::flightFinished);
    soundReleased.resolve();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->flags().completionShown; }));
    EXPECT_DOUBLE_EQ(dialog->view().barFraction, 1.0);
    ASSERT_TRUE(flown.wait(5000));
    EXPECT_TRUE(dialog->flightStarted());
    // The layer the plane flew in goes with the flight.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Objects given to deleteLater go away when their DeferredDelete event is delivered, so those
    // events were sent by hand above; otherwise the lookup could still find the layer.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("export-plane-flight")), nullptr);

    // Closing the dialog ends the sound.
    dialog.reset();
    // The stop call is waited for because it may reach the channel after the destructor has
    // returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return soundCalls.size() == 2; }));
    EXPECT_EQ(soundCalls.last(), QStringLiteral("stop"));
}

TEST_F(ExportProgressDialogTest, WithoutAnimationsThereIsNoFlight)
{
    shell::setAnimationsEnabled(false);
    listenToSound();
    // Resolved ahead of time, so play answers at once and the completion needs no further step.
    soundReleased.resolve();
    auto dialog = makeDialog();
    dialog->setFlightDelay(0ms);
    notifier->publish(snapshotOf(ExportPhase::success, 2, 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->flags().completionShown; }));
    // A flight would be timed in the event loop's next turn and, without a pause, take off in the one after.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->flightStarted());
    // Turning animations off drops the flight but not the sound.
    EXPECT_EQ(soundCalls, QStringList{QStringLiteral("play")});
}

TEST_F(ExportProgressDialogTest, CompletedFoldersAreAddedBelowTheRowsAlreadyShown)
{
    auto dialog = makeDialog();
    const auto rows = [&] { return dialog->findChildren<QWidget*>(QStringLiteral("export-completed-folder")); };
    const auto publishFolders = [&](ExportPhase phase, int saved, QStringList folders) {
        ExportProgressSnapshot snapshot = snapshotOf(phase, 3, saved);
        snapshot.folderCount = 3;
        snapshot.completedFolderPaths = std::move(folders);
        notifier->publish(snapshot);
    };

    publishFolders(ExportPhase::working, 1, {QStringLiteral("/out/batch/Anna")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().size() == 1; }));
    // A QPointer turns null when its widget is destroyed, which tells a kept row from a new one
    // that looks the same.
    const QPointer<QWidget> annasRow = rows().first();
    // Anna, then Anna and Ben: the new list begins with the shown one, so a single row is added
    // below.
    publishFolders(ExportPhase::working, 2, {QStringLiteral("/out/batch/Anna"), QStringLiteral("/out/batch/Ben")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().size() == 2; }));
    EXPECT_TRUE(annasRow) << "a shown row is kept, not made again";

    // A list that does not go on from the shown one is shown afresh.
    publishFolders(ExportPhase::partial, 2, {QStringLiteral("/out/batch/Ben")});
    // Checked without waiting, as a change of phase is drawn at once. Ben alone does not begin
    // with Anna, so the old rows are deleted, not just hidden.
    EXPECT_EQ(rows().size(), 1);
    EXPECT_FALSE(annasRow);
}

TEST_F(ExportProgressDialogTest, AFolderThatWillNotOpenSaysSo)
{
    folderOpenFails = true;
    auto dialog = makeDialog();
    ExportProgressSnapshot partial = snapshotOf(ExportPhase::partial, 2, 1, 2);
    partial.outputFolderPath = QStringLiteral("/out/batch");
    // The finished phase is drawn during publish, so the button can be used without waiting.
    notifier->publish(partial);
    auto* open = dialog->findChild<QPushButton*>(QStringLiteral("export-open-folder"));
    ASSERT_TRUE(open->isEnabled());
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->flags().folderError.has_value(); }));
    EXPECT_EQ(openedFolders, QStringList{QStringLiteral("/out/batch")});
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("export-folder-error"))->text(),
              QStringLiteral("폴더를 열지 못했습니다. 위 경로에서 폴더가 있는지 확인해 주세요."));
    // A failure leaves the button enabled, so the user can try again once the folder is back.
    EXPECT_TRUE(open->isEnabled());
}

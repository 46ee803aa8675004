// The output folder choice through the host's folder panel (a fake handler on the channel registry): a
// chosen folder is kept, remembered and measured; a cancel changes nothing; one panel at a time; failures of
// the channel and of the preference write are told.
#include "workspace/workspace_fixture.h"

#include "data/workspace_preference_keys.h"
#include "platform/host_channels.h"
#include "workspace/control/export_controller.h"
#include "workspace/document/workspace_document.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;

namespace {

// Starts the message of a failed panel call and of a refused preference write alike, so tests that
// must tell them apart check what follows it.
constexpr auto kFailurePrefix = u"폴더 선택 창을 열지 못했습니다: ";

// Runs the real picker against a fake panel. The handler records each call's arguments, waits for
// the answer promise and then replies; the free-space stub records each folder measured. Tests
// that replace the promise can look at the state while the panel is open.
class OutputFolderChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before start(), so that no measuring from the start on escapes the record.
        fixture.freeBytes = [this](const QString& folder) -> QCoro::Task<std::optional<std::int64_t>> {
            measured.append(folder);
            co_return 123'456'789;
        };
        fixture.start();
    }

    // The panel answers with `reply` once `answer` is resolved (at once when it already is).
    void answerPanel(std::function<platform::MethodReply()> reply)
    {
        // A later call replaces the handler, which lets one test give a different answer to each
        // panel.
        fixture.channels.setHandler(QString::fromLatin1(platform::kFolderPickerChannel),
                                    [this, reply](platform::MethodCall call) -> QCoro::Task<platform::MethodReply> {
                                        EXPECT_EQ(call.method, QStringLiteral("chooseDirectory"));
                                        // Recorded before the wait, so a test can count the panels
                                        // while one is still open.
                                        calls.append(call.arguments.toMap());
                                        // A copy taken when the panel opens: a test may assign a
                                        // new promise to the member later without changing what
                                        // this call waits for.
                                        const SharedPromise<void> held = answer;
                                        co_await SharedPromise<void>(held);
                                        // The reply is a capture and lives in the closure, not in
                                        // the coroutine's frame, so the handler must stay alive
                                        // until a held call has answered.
                                        co_return reply();
                                    });
    }
    // Runs the choice to its end, so the promise must be resolved already; a test that holds the
    // panel open starts choose() itself and keeps the task.
    void choose() { runTask(state().outputFolderPicker().choose()); }

    TestWorkspaceState& state() { return *fixture.state; }
    const QStringList& messages() const { return fixture.dialogs->messages; }
    std::optional<QString> storedFolder() const
    {
        return fixture.store->getString(QString(data::kLastOutputDirectoryKey));
    }

    WorkspaceFixture fixture;
    // Resolved from the start, so that only tests about an open panel have to deal with timing.
    SharedPromise<void> answer = [] {
        SharedPromise<void> open;
        open.resolve();
        return open;
    }();
    QList<QVariantMap> calls;
    QStringList measured;
};

TEST_F(OutputFolderChoice, AChosenFolderIsKeptRememberedAndMeasured)
{
    answerPanel([] { return platform::MethodReply::success(QStringLiteral("/data/out")); });
    choose();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].value("title").toString(), QStringLiteral("워터마크 PDF를 저장할 폴더를 선택하세요"));
    EXPECT_TRUE(calls[0].contains("initialDirectory"));
    // With no folder chosen yet the key is still sent, but holds a null value.
    EXPECT_FALSE(calls[0].value("initialDirectory").isValid());
    EXPECT_EQ(state().document().outputFolder(), QStringLiteral("/data/out"));
    EXPECT_EQ(storedFolder(), QStringLiteral("/data/out"));
    EXPECT_FALSE(state().outputFolderPicker().isPickerOpen());
    // Measuring may go on after the choice itself has finished, so its end is awaited before the
    // results are read.
    ASSERT_TRUE(settle([&] { return !state().exportController().isEstimatingStorage(); }));
    EXPECT_EQ(measured, QStringList{QStringLiteral("/data/out")});
    EXPECT_EQ(state().exportController().freeBytesEstimate(), 123'456'789);

    // The next panel opens in the folder chosen before.
    answerPanel([] { return platform::MethodReply::success(QStringLiteral("/data/other")); });
    choose();
    EXPECT_EQ(calls[1].value("initialDirectory").toString(), QStringLiteral("/data/out"));
    EXPECT_EQ(storedFolder(), QStringLiteral("/data/other"));
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(OutputFolderChoice, ACancelKeepsTheFolderAndWritesNothing)
{
    fixture.chooseOutputFolder(QStringLiteral("/data/kept"));
    // Choosing the kept folder may already have measured it; from here on the list shows only what
    // the cancels cause.
    measured.clear();
    // Counting writes also catches the same folder being stored again, which a look at the stored
    // value would miss.
    const qsizetype writesBefore = fixture.store->writeLog().size();
    // The host answers none for a cancel; an empty or non-text answer names no folder either.
    for (const QVariant& cancel : {QVariant(), QVariant(QString()), QVariant(42)}) {
        // 42 is the telling case: QVariant would readily convert it to the text "42", so the
        // answer's type has to be checked, not just its text.
        answerPanel([cancel] { return platform::MethodReply::success(cancel); });
        choose();
        EXPECT_EQ(state().document().outputFolder(), QStringLiteral("/data/kept"));
        EXPECT_FALSE(state().outputFolderPicker().isPickerOpen());
    }
    EXPECT_EQ(fixture.store->writeLog().size(), writesBefore);
    EXPECT_TRUE(measured.isEmpty());
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(OutputFolderChoice, OnePanelAtATime)
{
    // An unresolved promise keeps the panel open; it has to be in place before choose() makes the
    // call.
    answer = SharedPromise<void>();
    answerPanel([] { return platform::MethodReply::success(QStringLiteral("/data/out")); });
    // The coroutine runs at once up to the handler's wait, so the call is already recorded and the
    // picker open when this returns.
    auto first = state().outputFolderPicker().choose();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(state().outputFolderPicker().isPickerOpen());
    EXPECT_FALSE(state().canChooseOutputFolder());
    EXPECT_EQ(state().outputFolderButtonLabel(), QStringLiteral("폴더 창 여는 중…"));

    // A second call (the button, the menu entry or the export) while the panel is open does nothing.
    runTask(state().outputFolderPicker().choose());
    state().onOutputFolderEntry();
    EXPECT_EQ(calls.size(), 1);

    answer.resolve();
    runTask(std::move(first));
    EXPECT_FALSE(state().outputFolderPicker().isPickerOpen());
    EXPECT_EQ(state().outputFolderButtonLabel(), QStringLiteral("/data/out"));
}

TEST_F(OutputFolderChoice, AFailingChannelIsToldAndTheFolderStays)
{
    fixture.chooseOutputFolder(QStringLiteral("/data/kept"));
    answerPanel([] { return platform::MethodReply::error(QStringLiteral("WINDOW_UNAVAILABLE"), QStringLiteral("No window")); });
    choose();
    // The second failure is of another kind: nobody answers the channel at all, instead of a
    // handler replying with an error.
    fixture.channels.removeHandler(QString::fromLatin1(platform::kFolderPickerChannel));
    choose();

    ASSERT_EQ(messages().size(), 2);
    for (const QString& message : messages())
        EXPECT_TRUE(message.startsWith(QString::fromUtf16(kFailurePrefix))) << message.toStdString();
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("No window")));
    EXPECT_EQ(state().document().outputFolder(), QStringLiteral("/data/kept"));
    EXPECT_FALSE(state().outputFolderPicker().isPickerOpen());
    // A failure must release the picker as well, or no folder could be chosen again.
    EXPECT_TRUE(state().canChooseOutputFolder());
    EXPECT_EQ(storedFolder(), QStringLiteral("/data/kept"));
}

TEST_F(OutputFolderChoice, ARefusedWriteIsAFailureButTheFolderIsUsed)
{
    // Only writes of this key fail.
    fixture.store->faults().failWritesTo(QString(data::kLastOutputDirectoryKey));
    answerPanel([] { return platform::MethodReply::success(QStringLiteral("/data/out")); });
    choose();
    EXPECT_EQ(messages(), QStringList{QString::fromUtf16(kFailurePrefix) + QStringLiteral("선택한 출력 폴더를 저장하지 못했습니다.")});
    // The folder serves until the app ends, and its free space is the one shown.
    EXPECT_EQ(state().document().outputFolder(), QStringLiteral("/data/out"));
    // Nothing was stored, so the folder checked above lives in the document alone.
    EXPECT_FALSE(storedFolder());
    EXPECT_FALSE(state().outputFolderPicker().isPickerOpen());
    ASSERT_TRUE(settle([&] { return !state().exportController().isEstimatingStorage(); }));
    EXPECT_EQ(measured, QStringList{QStringLiteral("/data/out")});
}

TEST_F(OutputFolderChoice, AScreenGoneWhileThePanelIsOpenTakesNothing)
{
    const std::pair<const char*, std::function<void(WorkspaceFixture&)>> goings[] = {
        {"disposed", [](WorkspaceFixture& f) { f.state->dispose(); }},
        {"destroyed", [](WorkspaceFixture& f) { f.state.reset(); }},
    };
    // Copied out first, because the state it comes from is replaced in the loop and one case
    // destroys its state altogether.
    const workspace::WorkspaceServices services = state().services();
    for (const auto& [name, go] : goings) {
        SCOPED_TRACE(name);
        // Each case ends the screen for good, so the next one needs a fresh state and, below, a
        // fresh unresolved promise.
        fixture.state = std::make_unique<TestWorkspaceState>(workspace::WorkspaceScreenInputs(), services);
        fixture.start();
        answer = SharedPromise<void>();
        answerPanel([] { return platform::MethodReply::success(QStringLiteral("/data/out")); });
        auto choosing = state().outputFolderPicker().choose();
        // The screen goes while choose() is suspended in the panel call; the answer comes only
        // afterwards, and the task must still run to its end.
        go(fixture);
        answer.resolve();
        runTask(std::move(choosing));
        if (fixture.state)
            EXPECT_FALSE(state().document().outputFolder());
        // Checked in both cases: the late answer must not reach the preferences either, and
        // dropping it is not a failure to tell.
        EXPECT_FALSE(storedFolder());
        EXPECT_TRUE(messages().isEmpty());
    }
}

} // namespace

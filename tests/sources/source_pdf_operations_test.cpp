// The source list's operations on the screen state, with real files: what an add accepts, the password
// loop, adds that overlap, removal and clearing, the picker and the list's arrow keys.
#include "common/async.h"
#include "data/workspace_preference_keys.h"
#include "platform/host_channels.h"
#include "support/outside_tool.h"
#include "support/paged_pdf.h"
#include "support/temp_dir.h"
#include "workspace/workspace_fixture.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;
using workspace::WorkspaceConcern;

namespace {

class SourcePdfOperations : public ::testing::Test {
protected:
    void SetUp() override
    {
        plain = dir.writeFile("plain.pdf", pagedPdf(2));
        second = dir.writeFile("second.PDF", pagedPdf(1));
        third = dir.writeFile("third.pdf", pagedPdf(3));
        locked = dir.filePath("locked.pdf");
        ASSERT_EQ(runTool("qpdf", {"--encrypt", "open sesame ", "owner", "256", "--", plain, locked}).exitCode, 0);
        fixture.start();
    }

    workspace::WorkspaceScreenState& state() { return *fixture.state; }
    workspace::TextWorkspaceDialogs& dialogs() { return *fixture.dialogs; }

    void add(const QStringList& paths) { runTask(state().addSourcePdfs(paths)); }
    // Makes the preview of every listed file (the fixture's service answers at once).
    void makePreviews()
    {
        fixture.listPreviewable({});
        state().previewView().gridScroll().setPosition(0, 5000);
        fixture.armedPreviewPause()->fire();
        const int listed = int(state().sourcePdfPaths.size());
        ASSERT_TRUE(settle([&] { return state().previewScheduler().keptCount() == listed; }));
    }
    bool hasPreview(const QString& path) const { return fixture.state->shownPreview(path).has_value(); }

    TempDir dir;
    QString plain, second, third, locked;
    WorkspaceFixture fixture;
};

TEST_F(SourcePdfOperations, AcceptsPdfsByNameInOrderSkipsOthersAndListsAPathOnce)
{
    const QString text = dir.writeFile("notes.pdf.txt", pagedPdf(1));
    const QString empty = dir.filePath("empty.pdf");
    ASSERT_EQ(runTool("qpdf", {"--empty", empty}).exitCode, 0);
    const QString damaged = dir.writeFile("damaged.pdf", "%PDF-1.7\nnot a document\n%%EOF\n");

    add({second, text, plain, empty, damaged, plain});
    EXPECT_EQ(state().sourcePdfPaths, QStringList({second, plain}));
    EXPECT_EQ(state().selectedPdfPath, second);
    // The two files that do not open say so, one message each, and the rest goes on.
    ASSERT_EQ(dialogs().messages.size(), 2);
    EXPECT_TRUE(dialogs().messages[0].startsWith(QStringLiteral("empty.pdf 파일을 열 수 없습니다: ")));
    EXPECT_TRUE(dialogs().messages[0].contains(QStringLiteral("페이지가 없는 PDF입니다.")));
    EXPECT_TRUE(dialogs().messages[1].startsWith(QStringLiteral("damaged.pdf 파일을 열 수 없습니다: ")));

    // A later add keeps the selection and skips what is listed, silently.
    add({third, plain});
    EXPECT_EQ(state().sourcePdfPaths, QStringList({second, plain, third}));
    EXPECT_EQ(state().selectedPdfPath, second);
    EXPECT_EQ(dialogs().messages.size(), 2);
    EXPECT_TRUE(dialogs().passwordQuestions.isEmpty());
}

TEST_F(SourcePdfOperations, TheProtectedFileInTheMiddleAsksUntilItOpensAndKeepsItsPassword)
{
    dialogs().passwordAnswers = {QStringLiteral("wrong"), QString(), QStringLiteral("open sesame ")};
    add({plain, locked, third});

    // No note at first, the note after a tried password; spaces are part of the password.
    ASSERT_EQ(dialogs().passwordQuestions.size(), 3);
    EXPECT_EQ(dialogs().passwordQuestions[0].fileName, QStringLiteral("locked.pdf"));
    EXPECT_FALSE(dialogs().passwordQuestions[0].showWrongPassword);
    EXPECT_TRUE(dialogs().passwordQuestions[1].showWrongPassword);
    EXPECT_TRUE(dialogs().passwordQuestions[2].showWrongPassword);
    EXPECT_EQ(state().sourcePdfPaths, QStringList({plain, locked, third}));
    EXPECT_EQ(state().sourcePdfPasswords, (QMap<QString, QString>{{locked, QStringLiteral("open sesame ")}}));
    EXPECT_TRUE(dialogs().messages.isEmpty());
}

TEST_F(SourcePdfOperations, ExcludingTheProtectedFileAddsTheOthersTogetherAfterTheQuestion)
{
    SharedPromise<std::optional<QString>> answer;
    dialogs().passwordAnswerer = [answer](QString) -> QCoro::Task<std::optional<QString>> {
        co_return co_await SharedPromise<std::optional<QString>>(answer);
    };
    QSignalSpy changes(&state(), &workspace::WorkspaceScreenState::changed);
    state().startDetached(state().addSourcePdfs({plain, locked, third}));
    ASSERT_TRUE(settle([&] { return dialogs().passwordQuestions.size() == 1; }));
    EXPECT_TRUE(state().sourcePdfPaths.isEmpty()) << "nothing is listed while the question is open";

    answer.resolve(std::nullopt);
    ASSERT_TRUE(settle([&] { return !state().sourcePdfPaths.isEmpty(); }));
    EXPECT_EQ(state().sourcePdfPaths, QStringList({plain, third}));
    EXPECT_TRUE(state().sourcePdfPasswords.isEmpty());
    EXPECT_TRUE(dialogs().messages.isEmpty());
}

TEST_F(SourcePdfOperations, AnAddThatOverlapsAnotherListsEachPathOnceWithTheFirstPassword)
{
    // The first add waits on the password question while a second add of the same files runs to its end.
    SharedPromise<std::optional<QString>> firstAnswer;
    int asked = 0;
    dialogs().passwordAnswerer = [&, firstAnswer](QString) -> QCoro::Task<std::optional<QString>> {
        if (++asked == 1)
            co_return co_await SharedPromise<std::optional<QString>>(firstAnswer);
        co_return QStringLiteral("open sesame ");
    };
    QCoro::Task<void> first = state().addSourcePdfs({plain, locked, third});
    ASSERT_TRUE(settle([&] { return asked == 1; }));
    add({third, locked, plain});
    EXPECT_EQ(state().sourcePdfPaths, QStringList({third, locked, plain}));

    firstAnswer.resolve(QStringLiteral("a password nobody checks again"));
    ASSERT_TRUE(settle([&] { return asked == 2; }));
    ASSERT_TRUE(settle([&] { return dialogs().passwordQuestions.size() == 2; }));
    // The first add runs to its end (its engine work too) before the lists are checked and the test ends.
    runTask(std::move(first));
    EXPECT_EQ(state().sourcePdfPaths, QStringList({third, locked, plain}));
    EXPECT_EQ(state().sourcePdfPasswords.value(locked), QStringLiteral("open sesame "));
}

TEST_F(SourcePdfOperations, RemovalPurgesPasswordPreviewsAndTheViewer)
{
    const QString odd = dir.writeFile(QStringLiteral("quote\" back\\slash 한글.pdf"), pagedPdf(1));
    // A file whose path merely begins like another's keeps its previews.
    const QString lookalike = dir.writeFile(QStringLiteral("locked.pdf.pdf"), pagedPdf(1));
    dialogs().passwordAnswers = {QStringLiteral("open sesame ")};
    add({plain, locked, odd, lookalike});
    ASSERT_EQ(state().sourcePdfPaths.size(), 4);
    makePreviews();
    state().selectSourcePdf(locked);
    state().previewView().setExpandedPath(locked);

    state().removeSourcePdf(1);
    EXPECT_EQ(state().sourcePdfPaths, QStringList({plain, odd, lookalike}));
    EXPECT_FALSE(state().sourcePdfPasswords.contains(locked));
    EXPECT_FALSE(hasPreview(locked));
    EXPECT_TRUE(hasPreview(plain) && hasPreview(odd) && hasPreview(lookalike));
    EXPECT_FALSE(state().previewView().isViewerOpen());
    EXPECT_EQ(state().selectedPdfPath, plain) << "the first remaining row is selected";

    state().removeSourcePdf(1);
    EXPECT_FALSE(hasPreview(odd));
    EXPECT_TRUE(hasPreview(lookalike));
    state().removeSourcePdf(1);
    state().removeSourcePdf(0);
    EXPECT_TRUE(state().sourcePdfPaths.isEmpty());
    EXPECT_FALSE(state().selectedPdfPath.has_value());
}

TEST_F(SourcePdfOperations, ClearIsRefusedDuringAnExportWhileRemovalAndAddsGoOn)
{
    add({plain, second});
    state().addWatermarkTextsToTask({QStringLiteral("Anna")});
    HeldExport exporting(fixture);
    state().clearSourcePdfs();
    EXPECT_EQ(state().sourcePdfPaths.size(), 2);
    state().removeSourcePdf(0);
    add({third});
    EXPECT_EQ(state().sourcePdfPaths, QStringList({second, third}));

    exporting.finish();
    makePreviews();
    ASSERT_TRUE(hasPreview(third));
    state().clearSourcePdfs();
    EXPECT_TRUE(state().sourcePdfPaths.isEmpty());
    EXPECT_FALSE(hasPreview(second) || hasPreview(third));
    EXPECT_FALSE(state().selectedPdfPath.has_value());
}

class PickerFixture : public SourcePdfOperations {
protected:
    void answerPicker(std::function<platform::MethodReply(const QVariantMap&)> answer)
    {
        fixture.channels.setHandler(QString::fromLatin1(platform::kFolderPickerChannel),
                                    [this, answer](platform::MethodCall call) -> QCoro::Task<platform::MethodReply> {
                                        EXPECT_EQ(call.method, QStringLiteral("choosePdfFiles"));
                                        calls.append(call.arguments.toMap());
                                        co_return answer(call.arguments.toMap());
                                    });
    }
    QList<QVariantMap> calls;
};

TEST_F(PickerFixture, APickRemembersItsFolderAndStartsTheNextPickThere)
{
    answerPicker([&](const QVariantMap&) { return platform::MethodReply::success(QVariantList{third, plain}); });
    runTask(state().pickSourcePdfs());
    EXPECT_EQ(state().sourcePdfPaths, QStringList({third, plain}));
    EXPECT_EQ(state().lastPdfDirectory, dir.path());
    EXPECT_EQ(fixture.store->getString(QString(data::kLastPdfDirectoryKey)), dir.path());

    // Cancelling changes nothing; the next pick starts in the remembered folder.
    answerPicker([](const QVariantMap&) { return platform::MethodReply::success(); });
    runTask(state().pickSourcePdfs());
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[1].value("initialDirectory").toString(), dir.path());
    EXPECT_EQ(state().sourcePdfPaths.size(), 2);
    EXPECT_TRUE(dialogs().messages.isEmpty());
}

TEST_F(PickerFixture, ARefusedFolderWriteKeepsThePickAndAHostFailureIsShown)
{
    fixture.store->faults().failWritesTo(QString(data::kLastPdfDirectoryKey));
    answerPicker([&](const QVariantMap&) { return platform::MethodReply::success(QVariantList{plain}); });
    runTask(state().pickSourcePdfs());
    EXPECT_EQ(state().sourcePdfPaths, QStringList({plain}));
    EXPECT_EQ(state().lastPdfDirectory, dir.path());
    EXPECT_TRUE(dialogs().messages.isEmpty());

    answerPicker([](const QVariantMap&) { return platform::MethodReply::error("WINDOW_UNAVAILABLE", "no window"); });
    runTask(state().pickSourcePdfs());
    ASSERT_EQ(dialogs().messages.size(), 1);
    EXPECT_TRUE(dialogs().messages[0].startsWith(QStringLiteral("PDF 선택 창을 열지 못했습니다: ")));
    EXPECT_EQ(state().sourcePdfPaths, QStringList({plain}));
}

TEST_F(SourcePdfOperations, ArrowsMoveTheSelectionWithinTheListAndScrollToIt)
{
    add({plain, second, third});
    state().pdfListFocus.setHasFocus(true);
    QList<double> scrolls;
    QObject::connect(&state().pdfListScroll, &workspace::ScrollModel::animateRequested,
                     [&](double offset) { scrolls.append(offset); });
    const auto press = [&](int key, bool repeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
        return state().handlePdfListKey(event);
    };
    EXPECT_TRUE(press(Qt::Key_Up));
    EXPECT_EQ(state().selectedPdfPath, plain) << "Up on the first row keeps it";
    EXPECT_TRUE(press(Qt::Key_Down, true));
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_EQ(state().selectedPdfPath, third);
    EXPECT_EQ(scrolls, QList<double>({0, 48, 96, 96}));
    EXPECT_FALSE(press(Qt::Key_Left));

    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    EXPECT_FALSE(state().handlePdfListKey(release));
    state().pdfListFocus.setHasFocus(false);
    EXPECT_FALSE(press(Qt::Key_Up));
}

} // namespace

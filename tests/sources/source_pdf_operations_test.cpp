// The source list's operations through the screen's source controller, with real files: what an add accepts, the password
// loop, adds that overlap, removal and clearing, the picker and the list's arrow keys.
#include "common/async.h"
#include "data/workspace_preference_keys.h"
#include "platform/host_channels.h"
#include "support/outside_tool.h"
#include "support/paged_pdf.h"
#include "support/temp_dir.h"
#include "workspace/control/source_pdf_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/workspace_fixture.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;
using workspace::WorkspaceConcern;

namespace {

// Runs the screen's source controller over files that really exist, with dialogs that answer from
// a script and record what they were asked. Tests read results from the document, so they see what
// the rest of the screen would.
class SourcePdfOperations : public ::testing::Test {
protected:
    void SetUp() override
    {
        plain = dir.writeFile("plain.pdf", pagedPdf(2));
        // The upper-case extension lets the tests that add this file show that case does not
        // matter to an add.
        second = dir.writeFile("second.PDF", pagedPdf(1));
        third = dir.writeFile("third.pdf", pagedPdf(3));
        locked = dir.filePath("locked.pdf");
        // The password ends in a space on purpose: trimming the answer would make the file refuse
        // to open.
        ASSERT_EQ(runTool("qpdf", {"--encrypt", "open sesame ", "owner", "256", "--", plain, locked}).exitCode, 0);
        fixture.start();
    }

    workspace::WorkspaceScreenState& state() { return *fixture.state; }
    workspace::TextWorkspaceDialogs& dialogs() { return *fixture.dialogs; }
    workspace::SourcePdfController& sources() { return state().sourcePdfs(); }
    const QStringList& listed() { return state().document().sources().paths(); }
    const QMap<QString, QString>& passwords() { return state().document().sources().passwords(); }
    const std::optional<QString>& selected() { return sources().selectedPath(); }

    // Drives the add until it is done, so the lists can be checked on the next line. It suits only
    // adds whose questions are answered without further help from the test; the others use
    // startAdd or hold the task.
    void add(const QStringList& paths) { runTask(sources().add(paths)); }
    // Makes the preview of every listed file (the fixture's service answers at once).
    void makePreviews()
    {
        // Scrolls the grid and fires the armed pause by hand instead of waiting for it, then waits
        // until the scheduler keeps as many previews as there are listed files. A fatal failure
        // here leaves only this helper, not the test that called it.
        fixture.listPreviewable({});
        state().previewView().gridScroll().setPosition(0, 5000);
        fixture.armedPreviewPause()->fire();
        const int count = int(listed().size());
        ASSERT_TRUE(settle([&] { return state().previewScheduler().keptCount() == count; }));
    }
    bool hasPreview(const QString& path) const { return fixture.state->previewScheduler().shownPreview(path).has_value(); }

    // Declared before the fixture, so it is destroyed after it and the files stay on disk as long
    // as the workspace that uses them.
    TempDir dir;
    QString plain, second, third, locked;
    WorkspaceFixture fixture;
};

TEST_F(SourcePdfOperations, AcceptsPdfsByNameInOrderSkipsOthersAndListsAPathOnce)
{
    // The content is a valid PDF and only the name is wrong, so its being skipped shows that the
    // name decides.
    const QString text = dir.writeFile("notes.pdf.txt", pagedPdf(1));
    const QString empty = dir.filePath("empty.pdf");
    ASSERT_EQ(runTool("qpdf", {"--empty", empty}).exitCode, 0);
    const QString damaged = dir.writeFile("damaged.pdf", "%PDF-1.7\nnot a document\n%%EOF\n");

    // Seven paths give two rows: the text file goes by its name, the empty and damaged ones fail
    // to open, and the repeats of the plain file are dropped.
    add({second, text, plain, empty, damaged, plain});
    EXPECT_EQ(listed(), QStringList({second, plain}));
    // With nothing selected before, the first file listed becomes the selection.
    EXPECT_EQ(selected(), second);
    // The two files that do not open say so, one message each, and the rest goes on.
    ASSERT_EQ(dialogs().messages.size(), 2);
    EXPECT_TRUE(dialogs().messages[0].startsWith(QStringLiteral("empty.pdf 파일을 열 수 없습니다: ")));
    EXPECT_TRUE(dialogs().messages[0].contains(QStringLiteral("페이지가 없는 PDF입니다.")));
    EXPECT_TRUE(dialogs().messages[1].startsWith(QStringLiteral("damaged.pdf 파일을 열 수 없습니다: ")));

    // A later add keeps the selection and skips what is listed, silently.
    add({third, plain});
    EXPECT_EQ(listed(), QStringList({second, plain, third}));
    EXPECT_EQ(selected(), second);
    EXPECT_EQ(dialogs().messages.size(), 2);
    // None of these files is protected, so a failure to open must not be taken for a missing
    // password.
    EXPECT_TRUE(dialogs().passwordQuestions.isEmpty());
}

TEST_F(SourcePdfOperations, TheProtectedFileInTheMiddleAsksUntilItOpensAndKeepsItsPassword)
{
    // One answer is used per question. The first two do not open the file, so the loop asks again,
    // and the third ends it.
    dialogs().passwordAnswers = {QStringLiteral("wrong"), QString(), QStringLiteral("open sesame ")};
    add({plain, locked, third});

    // No note at first, the note after a tried password; spaces are part of the password.
    ASSERT_EQ(dialogs().passwordQuestions.size(), 3);
    EXPECT_EQ(dialogs().passwordQuestions[0].fileName, QStringLiteral("locked.pdf"));
    EXPECT_FALSE(dialogs().passwordQuestions[0].showWrongPassword);
    EXPECT_TRUE(dialogs().passwordQuestions[1].showWrongPassword);
    EXPECT_TRUE(dialogs().passwordQuestions[2].showWrongPassword);
    // The protected file keeps its place between the others although it took three tries.
    EXPECT_EQ(listed(), QStringList({plain, locked, third}));
    // Only the password that opened the file is kept, under the file's path. Files that needed
    // none have no entry.
    EXPECT_EQ(passwords(), (QMap<QString, QString>{{locked, QStringLiteral("open sesame ")}}));
    EXPECT_TRUE(dialogs().messages.isEmpty());
}

TEST_F(SourcePdfOperations, ExcludingTheProtectedFileAddsTheOthersTogetherAfterTheQuestion)
{
    // Lets the test hold the question open and answer it at a moment of its own choosing.
    SharedPromise<std::optional<QString>> answer;
    // The coroutine awaits a copy of the promise. Copies share one result, so resolving the test's
    // object resumes it.
    dialogs().passwordAnswerer = [answer](QString) -> QCoro::Task<std::optional<QString>> {
        co_return co_await SharedPromise<std::optional<QString>>(answer);
    };
    QSignalSpy inserted(&state().document().sources(), &workspace::SourcePdfs::rowsInserted);
    // Starts the add without waiting for it. Running it to its end here would block, since the
    // answer is given only further down.
    sources().startAdd({plain, locked, third});
    ASSERT_TRUE(settle([&] { return dialogs().passwordQuestions.size() == 1; }));
    EXPECT_TRUE(listed().isEmpty()) << "nothing is listed while the question is open";

    // No value means that the file is excluded, which is not an error: no message follows and no
    // password is kept.
    answer.resolve(std::nullopt);
    ASSERT_TRUE(settle([&] { return !listed().isEmpty(); }));
    EXPECT_EQ(listed(), QStringList({plain, third}));
    ASSERT_EQ(inserted.size(), 1) << "the rows come in one change";
    // The arguments are the first and last new row, so 0 and 1 cover both files in one insertion.
    EXPECT_EQ(inserted[0], QVariantList({0, 1}));
    EXPECT_TRUE(passwords().isEmpty());
    EXPECT_TRUE(dialogs().messages.isEmpty());
}

TEST_F(SourcePdfOperations, AnAddThatOverlapsAnotherListsEachPathOnceWithTheFirstPassword)
{
    // The first add waits on the password question while a second add of the same files runs to its end.
    SharedPromise<std::optional<QString>> firstAnswer;
    int asked = 0;
    // Only the first question waits on the promise. Later ones are answered at once with the right
    // password, which lets the second add overtake the first.
    dialogs().passwordAnswerer = [&, firstAnswer](QString) -> QCoro::Task<std::optional<QString>> {
        if (++asked == 1)
            co_return co_await SharedPromise<std::optional<QString>>(firstAnswer);
        co_return QStringLiteral("open sesame ");
    };
    // The task is kept and not awaited yet. Its work starts with the call, so it reaches its
    // question while the test goes on.
    QCoro::Task<void> first = sources().add({plain, locked, third});
    ASSERT_TRUE(settle([&] { return asked == 1; }));
    // Runs to its end while the first add is waiting, so the order of its own arguments decides
    // the order of the rows.
    add({third, locked, plain});
    EXPECT_EQ(listed(), QStringList({third, locked, plain}));

    // By now the second add has listed the same three paths. The late answer must neither add a
    // row nor replace the password already stored, which is known to open the file.
    firstAnswer.resolve(QStringLiteral("a password nobody checks again"));
    ASSERT_TRUE(settle([&] { return asked == 2; }));
    ASSERT_TRUE(settle([&] { return dialogs().passwordQuestions.size() == 2; }));
    // The first add runs to its end (its engine work too) before the lists are checked and the test ends.
    runTask(std::move(first));
    EXPECT_EQ(listed(), QStringList({third, locked, plain}));
    // The stored password is that of the add that listed the file first, not that of the add that
    // was started first.
    EXPECT_EQ(passwords().value(locked), QStringLiteral("open sesame "));
}

TEST_F(SourcePdfOperations, RemovalPurgesPasswordPreviewsAndTheViewer)
{
    // Quotes and backslashes are escaped in a preview key, so previews of this file are found for
    // removal only if its path is written the same way.
    const QString odd = dir.writeFile(QStringLiteral("quote\" back\\slash 한글.pdf"), pagedPdf(1));
    // A file whose path merely begins like another's keeps its previews.
    const QString lookalike = dir.writeFile(QStringLiteral("locked.pdf.pdf"), pagedPdf(1));
    dialogs().passwordAnswers = {QStringLiteral("open sesame ")};
    add({plain, locked, odd, lookalike});
    ASSERT_EQ(listed().size(), 4);
    makePreviews();
    // The viewer shows the file about to be removed, so that the removal has a viewer to close.
    state().openPageViewer(locked);
    QSignalSpy removed(&state().document().sources(), &workspace::SourcePdfs::rowsRemoved);

    // Row 1 is the locked file. Row 7 lies beyond the four rows and is ignored, so only the first
    // call shows up in the spy.
    sources().remove(1);
    sources().remove(7);
    EXPECT_EQ(listed(), QStringList({plain, odd, lookalike}));
    EXPECT_EQ(removed, QList<QVariantList>({{1, 1}})) << "a row that does not exist changes nothing";
    EXPECT_FALSE(passwords().contains(locked));
    EXPECT_FALSE(hasPreview(locked));
    EXPECT_TRUE(hasPreview(plain) && hasPreview(odd) && hasPreview(lookalike));
    EXPECT_FALSE(state().previewView().isViewerOpen());
    EXPECT_EQ(selected(), plain) << "the first remaining row is selected";

    // Rows move up after each removal, so row 1 now means the oddly named file, and row 1 after
    // that its neighbour. The last call takes the plain file at row 0.
    sources().remove(1);
    EXPECT_FALSE(hasPreview(odd));
    EXPECT_TRUE(hasPreview(lookalike));
    sources().remove(1);
    sources().remove(0);
    EXPECT_TRUE(listed().isEmpty());
    // With no row left to move to, the selection is emptied and does not keep the path of a
    // removed file.
    EXPECT_FALSE(selected().has_value());
}

TEST_F(SourcePdfOperations, ClearIsRefusedDuringAnExportWhileRemovalAndAddsGoOn)
{
    add({plain, second});
    state().task().addWatermarkTextsToTask({QStringLiteral("Anna")});
    // Keeps an export running until finish is called, so the calls in between meet a workspace
    // that is busy.
    HeldExport exporting(fixture);
    // Refused without effect while the export runs; the same call works once it has ended.
    // Removing a single row and adding files are not held back.
    sources().clear();
    EXPECT_EQ(listed().size(), 2);
    sources().remove(0);
    add({third});
    EXPECT_EQ(listed(), QStringList({second, third}));

    exporting.finish();
    makePreviews();
    ASSERT_TRUE(hasPreview(third));
    QSignalSpy removed(&state().document().sources(), &workspace::SourcePdfs::rowsRemoved);
    sources().clear();
    EXPECT_TRUE(listed().isEmpty());
    // Clearing removes rows 0 to 1 in one change, so a view updates once and not row by row.
    EXPECT_EQ(removed, QList<QVariantList>({{0, 1}}));
    EXPECT_FALSE(hasPreview(second) || hasPreview(third));
    EXPECT_FALSE(selected().has_value());
}

// Stands in for the host's file picker by handling its channel, and records the arguments of each
// call so a test can check where the picker was asked to start.
class PickerFixture : public SourcePdfOperations {
protected:
    // A second call replaces the earlier answer, so one test can go through several picks. The
    // recorded calls are kept across the change, which is why the second pick is found at index 1.
    void answerPicker(std::function<platform::MethodReply(const QVariantMap&)> answer)
    {
        fixture.channels.setHandler(QString::fromLatin1(platform::kFolderPickerChannel),
                                    [this, answer](platform::MethodCall call) -> QCoro::Task<platform::MethodReply> {
                                        // The handler serves the whole channel, so the method name
                                        // is checked to catch a different request being answered
                                        // as a pick.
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
    runTask(sources().pick());
    EXPECT_EQ(listed(), QStringList({third, plain}));
    EXPECT_EQ(sources().lastPdfDirectory(), dir.path());
    // The folder is both held by the controller and written to the store, where a later start can
    // read it.
    EXPECT_EQ(fixture.store->getString(QString(data::kLastPdfDirectoryKey)), dir.path());

    // Cancelling changes nothing; the next pick starts in the remembered folder.
    answerPicker([](const QVariantMap&) { return platform::MethodReply::success(); });
    runTask(sources().pick());
    ASSERT_EQ(calls.size(), 2);
    // The second pick was cancelled by a success without a value. It still had to be asked with
    // the folder learned from the first.
    EXPECT_EQ(calls[1].value("initialDirectory").toString(), dir.path());
    EXPECT_EQ(listed().size(), 2);
    EXPECT_TRUE(dialogs().messages.isEmpty());
}

TEST_F(PickerFixture, ARefusedFolderWriteKeepsThePickAndAHostFailureIsShown)
{
    // Only the write of the remembered folder fails. That is a convenience, so the picked file is
    // listed, the folder is still held in memory and the user is not told.
    fixture.store->faults().failWritesTo(QString(data::kLastPdfDirectoryKey));
    answerPicker([&](const QVariantMap&) { return platform::MethodReply::success(QVariantList{plain}); });
    runTask(sources().pick());
    EXPECT_EQ(listed(), QStringList({plain}));
    EXPECT_EQ(sources().lastPdfDirectory(), dir.path());
    EXPECT_TRUE(dialogs().messages.isEmpty());

    // An error reply differs from a cancelled pick: it is shown as a message, and the list stays
    // as it was.
    answerPicker([](const QVariantMap&) { return platform::MethodReply::error("WINDOW_UNAVAILABLE", "no window"); });
    runTask(sources().pick());
    ASSERT_EQ(dialogs().messages.size(), 1);
    EXPECT_TRUE(dialogs().messages[0].startsWith(QStringLiteral("PDF 선택 창을 열지 못했습니다: ")));
    EXPECT_EQ(listed(), QStringList({plain}));
}

TEST_F(SourcePdfOperations, ArrowsMoveTheSelectionWithinTheListAndScrollToIt)
{
    add({plain, second, third});
    // Arrow keys are taken only while the list has focus, so without this line the presses below
    // would be refused.
    sources().listFocus().setHasFocus(true);
    QList<double> scrolls;
    QObject::connect(&sources().listScroll(), &workspace::ScrollModel::animateRequested,
                     [&](double offset) { scrolls.append(offset); });
    // The result tells whether the key was handled. The last argument of the event marks it as an
    // automatic repeat, which must move the selection as a first press does.
    const auto press = [&](int key, bool repeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
        return sources().handleListKey(event);
    };
    EXPECT_TRUE(press(Qt::Key_Up));
    EXPECT_EQ(selected(), plain) << "Up on the first row keeps it";
    EXPECT_TRUE(press(Qt::Key_Down, true));
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_EQ(selected(), third);
    // A handled arrow asks for a scroll to 48 times the selected row, even if the selection did
    // not move: Up stays on row 0, two Downs give 48 and 96, and Down on the last row asks for 96
    // again.
    EXPECT_EQ(scrolls, QList<double>({0, 48, 96, 96}));
    // A key the list has no use for is reported as not handled, so that it can be used elsewhere.
    EXPECT_FALSE(press(Qt::Key_Left));

    // Only presses count; handling the release too would move the selection twice for one stroke.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    EXPECT_FALSE(sources().handleListKey(release));
    sources().listFocus().setHasFocus(false);
    EXPECT_FALSE(press(Qt::Key_Up));
}

} // namespace

// Picking files and folders: what the answers keep, where saved bytes land, and Qt's dialog opened
// window-modal on the app's window and awaited.
#include "common/errors.h"
#include "platform/file_dialogs.h"
#include "support/run_task.h"
#include "support/scripted_file_dialogs.h"
#include "support/temp_dir.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace dorvalink;
using namespace dorvalink::platform;
using dorvalink::test::readWholeFile;
using dorvalink::test::runTask;
using dorvalink::test::ScriptedFileDialogs;
using dorvalink::test::TempDir;

// Checks the file dialogs in two ways: through a scripted double and through Qt's own dialog. The
// scripted tests set an answer or a cancel first, run the returned task to its end, and then read
// the request that the double recorded. The Qt tests go the other way round: they start the task,
// let the event loop show the dialog, accept, reject or destroy it, and only then run the task for
// its result.
TEST(FileDialogs, AnswersKeepOnlyTheExtensionsAskedForInAnyLetterCase)
{
    ScriptedFileDialogs dialogs;
    // Three of the seven pass, in the order given. Dropped are a bare "pdf", ".pdf" with no name
    // before its dot, and "x.pdf.txt", whose last extension is txt.
    dialogs.answer({"/d/a.pdf", "/d/B.PDF", "/d/notes.txt", "/d/c.Pdf", "/d/pdf", "/d/.pdf", "/d/x.pdf.txt"});
    EXPECT_EQ(runTask(dialogs.openPdfFiles(QStringLiteral("PDF 추가"), QStringLiteral("/d"))),
              QStringList({"/d/a.pdf", "/d/B.PDF", "/d/c.Pdf"}));
    const FileDialogRequest& pdfs = dialogs.requests().at(0);
    EXPECT_EQ(pdfs.kind, FileDialogKind::openFiles);
    EXPECT_EQ(pdfs.extensions, QStringList{"pdf"});
    EXPECT_EQ(pdfs.title, QStringLiteral("PDF 추가"));
    EXPECT_EQ(pdfs.startDirectory, QStringLiteral("/d"));

    const QStringList fontTypes{"ttf", "otf", "ttc"};
    dialogs.answer({"/f/Font.OTF"});
    EXPECT_EQ(runTask(dialogs.openFile(fontTypes)), std::optional<QString>("/f/Font.OTF"));
    dialogs.answer({"/f/readme.txt"});
    // A pick that the extension filter drops looks the same to the caller as a cancel.
    EXPECT_EQ(runTask(dialogs.openFile(fontTypes)), std::nullopt);
    dialogs.cancel();
    EXPECT_EQ(runTask(dialogs.openFile(fontTypes)), std::nullopt);
    dialogs.answer({"/out/batch"});
    EXPECT_EQ(runTask(dialogs.chooseFolder()), std::optional<QString>("/out/batch"));
}

TEST(FileDialogs, SaveWritesTheBytesWholeWhereTheUserChoseAndNothingOnCancel)
{
    TempDir dir;
    const QString target = dir.writeFile("workspace.wsbackup", "old backup");
    ScriptedFileDialogs dialogs;

    dialogs.answer({target});
    // The suggested name is only a proposal: the bytes replace the content of the chosen file, and
    // its path is the answer.
    EXPECT_EQ(runTask(dialogs.saveFile("dorvalink-20240101.wsbackup", "new backup")), std::optional<QString>(target));
    EXPECT_EQ(readWholeFile(target), QByteArray("new backup"));
    EXPECT_EQ(dialogs.requests().at(0).kind, FileDialogKind::saveFile);
    EXPECT_EQ(dialogs.requests().at(0).suggestedName, QStringLiteral("dorvalink-20240101.wsbackup"));

    dialogs.cancel();
    EXPECT_EQ(runTask(dialogs.saveFile("other.wsbackup", "never")), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("other.wsbackup")));

    // A place that cannot take a file: the failure reaches the caller.
    dialogs.answer({target + "/inside.wsbackup"});
    // The target is a regular file, so no file can be made beneath it.
    EXPECT_THROW(runTask(dialogs.saveFile("inside.wsbackup", "bytes")), FileSystemError);
    EXPECT_EQ(readWholeFile(target), QByteArray("new backup"));
}

namespace {

// Runs the event loop until a dialog below the window is visible. A timeout only records a failure
// here and may return null, so callers assert on the result before using it.
QFileDialog* waitForDialog(QWidget* window)
{
    QFileDialog* dialog = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        dialog = window->findChild<QFileDialog*>();
        return dialog && dialog->isVisible();
    }));
    return dialog;
}

// Types into the name field of Qt's widget-based dialog. The ASSERT leaves only this helper, not
// the test that called it.
void acceptTyped(QFileDialog* dialog, const QString& typed)
{
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(typed);
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
    // QFileDialog's own handling of the typed names still runs.
    static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides it
}

} // namespace

TEST(QtFileDialogs, OpenWindowModalOnTheAppWindowAndAnswerWhatWasAccepted)
{
    TempDir dir;
    dir.writeFile("a.pdf", "%PDF-1.4");
    dir.writeFile("b.PDF", "%PDF-1.4");
    dir.writeFile("notes.txt", "text");
    QWidget window;
    window.show();
    QtFileDialogs dialogs([&] { return &window; });

    // The task is kept and not run yet, because it can end only after the dialog has been answered
    // below.
    auto pick = dialogs.openPdfFiles(QStringLiteral("PDF 추가"), dir.path());
    QFileDialog* dialog = waitForDialog(&window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("PDF 추가"));
    EXPECT_EQ(QFileInfo(dialog->directory().absolutePath()), QFileInfo(dir.path()));
    // Quoted names are how QFileDialog takes several files at once. The answer keeps the typed
    // order, b before a, and loses notes.txt although it was typed by hand.
    acceptTyped(dialog, "\"b.PDF\" \"notes.txt\" \"a.pdf\"");
    EXPECT_EQ(runTask(std::move(pick)), QStringList({dir.filePath("b.PDF"), dir.filePath("a.pdf")}));

    auto cancelled = dialogs.chooseFolder({}, dir.path());
    dialog = waitForDialog(&window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    dialog->reject();
    EXPECT_EQ(runTask(std::move(cancelled)), std::nullopt);

    // A name typed without an extension gets the suggested one.
    auto save = dialogs.saveFile("dorvalink.wsbackup", "backup bytes");
    dialog = waitForDialog(&window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    acceptTyped(dialog, dir.filePath("mine"));
    EXPECT_EQ(runTask(std::move(save)), std::optional<QString>(dir.filePath("mine.wsbackup")));
    EXPECT_EQ(readWholeFile(dir.filePath("mine.wsbackup")), QByteArray("backup bytes"));
}

TEST(QtFileDialogs, AWindowThatClosesEndsTheWaitWithoutAnAnswer)
{
    // Held by pointer so that the test can destroy the window while its dialog is still open.
    auto window = std::make_unique<QWidget>();
    window->show();
    QtFileDialogs dialogs([&] { return window.get(); });

    auto pick = dialogs.chooseFolder();
    ASSERT_NE(waitForDialog(window.get()), nullptr);
    // Deleting the window deletes its child dialog too, so neither accept nor reject will come.
    // The task must still end, with no value.
    window.reset();
    EXPECT_EQ(runTask(std::move(pick)), std::nullopt);
}

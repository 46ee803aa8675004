// The password question for a protected source PDF, on real widgets.
#include "shell/kit/app_dialog.h"
#include "shell/kit/masked_password_field.h"
#include "support/run_task.h"
#include "workspace/sources/source_pdf_password_dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace dorvalink;
using namespace dorvalink::workspace;
using dorvalink::test::runTask;

namespace {

// Sends the key to the widget with the focus, or to the active window if there is none, as a real
// keyboard would. Both press and release are sent, since a widget may act on either.
void pressKey(int key)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

class PasswordDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = std::make_unique<QWidget>();
        main->resize(900, 700);
        main->show();
        main->activateWindow();
        // The dialog can take the keyboard focus only if its window is active, so the tests wait
        // for that first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == main.get(); }));
    }

    // Opens the question and waits until its field has the focus, so that keys sent next arrive
    // there. The returned task is still pending: a test must answer the dialog before it runs the
    // task to its end. Each call points dialog at the new question.
    QCoro::Task<std::optional<QString>> ask(bool showWrongPassword)
    {
        auto task = showSourcePdfPasswordDialog(main.get(), QStringLiteral("계약서 2024.pdf"), showWrongPassword);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            dialog = findDialog();
            return dialog && QApplication::focusWidget() == dialog->passwordField();
        }));
        return task;
    }

    static SourcePdfPasswordDialog* findDialog()
    {
        // The dialog is looked up by object name inside the top-level windows, because the
        // function that opens it hands back only a task.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = top->findChild<SourcePdfPasswordDialog*>(QStringLiteral("source-pdf-password-dialog")))
                return found;
        }
        return nullptr;
    }

    std::unique_ptr<QWidget> main;
    SourcePdfPasswordDialog* dialog = nullptr;
};

TEST_F(PasswordDialogTest, TheWrongPasswordNoteShowsOnlyAfterATry)
{
    auto first = ask(false);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->wrongPasswordLine()->isVisible());
    // The tooltip carries the full file name, so it can be read even where the line has no room
    // for it.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("source-pdf-password-file"))->toolTip(),
              QStringLiteral("계약서 2024.pdf"));
    QTest::mouseClick(dialog->excludeButton(), Qt::LeftButton);
    // Excluding the file answers with no value, which callers can tell apart from a typed
    // password.
    EXPECT_EQ(runTask(std::move(first)), std::nullopt);

    auto again = ask(true);
    EXPECT_TRUE(dialog->wrongPasswordLine()->isVisible());
    EXPECT_EQ(dialog->passwordField()->text(), QString()); // a new question starts empty
    QTest::mouseClick(dialog->excludeButton(), Qt::LeftButton);
    runTask(std::move(again));
}

TEST_F(PasswordDialogTest, AnEmptyPasswordKeepsItOpenAndSpacesAreKept)
{
    auto task = ask(false);
    // Neither Enter nor the confirm button may send off an empty field, so both are tried before
    // the dialog is checked.
    pressKey(Qt::Key_Return);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    shell::AppDialogRoute* route = shell::appDialogRouteOf(dialog);
    EXPECT_TRUE(route->isVisible());

    // The click on the button may have taken the focus, and the Enter further down has to come
    // from the field.
    dialog->passwordField()->setFocus();
    QTest::keyClicks(dialog->passwordField(), " pw ");
    // Four mask characters for " pw " show that the spaces at both ends were taken in, without
    // revealing the text.
    EXPECT_EQ(dialog->passwordField()->displayText(), QString(4, QChar(shell::MaskedPasswordField::kMaskCharacter)));
    QCoreApplication::processEvents(); // the frame swallows an Enter that follows another before the event loop turned
    pressKey(Qt::Key_Return);
    EXPECT_EQ(runTask(std::move(task)), QStringLiteral(" pw "));
}

TEST_F(PasswordDialogTest, AClickOutsideOrEscapeDoesNotCloseIt)
{
    auto task = ask(false);
    shell::AppDialogRoute* route = shell::appDialogRouteOf(dialog);
    // The route covers more than the dialog, so a point near its corner lies outside the dialog
    // and hits the area around it.
    QTest::mouseClick(route, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    pressKey(Qt::Key_Escape);
    // Even a direct request to close is refused. The question ends only through its own buttons or
    // Enter, so the waiting task is not left without a clear answer.
    route->close();
    EXPECT_TRUE(route->isVisible());
    QTest::mouseClick(dialog->excludeButton(), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(task)), std::nullopt);
}

TEST_F(PasswordDialogTest, ADoubleConfirmAnswersOnce)
{
    auto task = ask(false);
    shell::AppDialogRoute* route = shell::appDialogRouteOf(dialog);
    // Counts how often the route ends, which must be once however many clicks follow.
    QSignalSpy finished(route, &QDialog::finished);
    QTest::keyClicks(dialog->passwordField(), "secret");
    QTest::mouseDClick(dialog->confirmButton(), Qt::LeftButton);
    dialog->confirmButton()->click();
    // Comes after the answer was given, so it must not turn the password into an exclusion: the
    // first answer stands.
    dialog->excludeButton()->click();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(runTask(std::move(task)), QStringLiteral("secret"));
}

} // namespace

// The yes-or-no dialog the library panel and the recipes ask through.
#include "shell/kit/app_dialog.h"
#include "support/run_task.h"
#include "support/widget_helpers.h"
#include "workspace/services/confirm_action.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace dorvalink;
using dorvalink::test::runTask;
using dorvalink::test::waitForShown;

namespace {

// A key press where Qt would deliver it while the dialog is shown: its focus widget, else the dialog.
void pressOnDialog(int key)
{
    // window() climbs from the button to the top-level widget that holds it, so the dialog itself
    // needs no object name.
    QWidget* dialog = waitForShown<QPushButton>(QStringLiteral("confirm-action-ok"))->window();
    QWidget* focus = QApplication::focusWidget();
    // With no focus, or a focus widget outside this dialog, the press goes to the dialog itself.
    QWidget* target = focus && dialog->isAncestorOf(focus) ? focus : dialog;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent delivers synchronously, so the press has been handled on return and the event may
    // live on the stack.
    QApplication::sendEvent(target, &press);
}

} // namespace

TEST(ConfirmAction, OnlyTheConfirmingButtonSaysYes)
{
    QWidget window;
    window.resize(600, 400);
    window.show();

    const struct {
        const char* name;
        std::function<void()> answer;
        bool expected;
    } cases[] = {
        {"confirm", [] { waitForShown<QPushButton>(QStringLiteral("confirm-action-ok"))->click(); }, true},
        {"cancel", [] { waitForShown<QPushButton>(QStringLiteral("confirm-action-cancel"))->click(); }, false},
        {"Escape",
         [] { pressOnDialog(Qt::Key_Escape); },
         false},
        {"Enter presses the confirming button",
         [] { pressOnDialog(Qt::Key_Return); },
         true},
    };
    for (const auto& c : cases) {
        // The question stays pending in this task while the test works the dialog; runTask below
        // takes the task over and gives its answer. Each case asks afresh, so one answer cannot
        // decide the next.
        auto asking = workspace::confirmAction(&window, QStringLiteral("그룹 삭제"), QStringLiteral("삭제할까요?"));
        EXPECT_EQ(waitForShown<QLabel>(QStringLiteral("confirm-action-title"))->text(), QStringLiteral("그룹 삭제"));
        c.answer();
        EXPECT_EQ(runTask(std::move(asking)), c.expected) << c.name;
    }
}

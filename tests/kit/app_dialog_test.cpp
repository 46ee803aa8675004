// App dialogs as routes: Enter handling on real widgets, stacking, barrier and Escape, and the awaited result.
#include "shell/kit/app_button.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/key_event_scope.h"
#include "shell/kit/route_stack.h"
#include "shell/kit/text_editing.h"
#include "common/async.h"
#include "support/run_task.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace dorvalink::shell;
using dorvalink::test::runTask;

namespace {

// A text field that counts the Enter presses that reach it.
class RecordingField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    int enterPresses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            ++enterPresses;
        QLineEdit::keyPressEvent(event);
    }
};

// Sends a key press to whatever Qt would deliver it to: the focus widget, else the active window.
void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(target, &release);
}

bool waitUntilActive(QWidget* window)
{
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

struct OkCancelDialog {
    QPointer<RecordingField> field;
    QPointer<QPushButton> cancel;
    QPointer<QPushButton> ok;
    int okPresses = 0;
    int cancelPresses = 0;
    bool okEnabled = true;
    bool closeOnOk = true;

    AppDialogBuilder builder()
    {
        return [this](AppDialogRoute&) {
            auto* content = new QWidget;
            auto* layout = new QVBoxLayout(content);
            field = new RecordingField(content);
            field->setObjectName(QStringLiteral("dialog-field"));
            cancel = makeAppButton(QStringLiteral("Cancel"), AppButtonVariant::text, QStringLiteral("dialog-cancel"));
            ok = makeAppButton(QStringLiteral("OK"), AppButtonVariant::filled, QStringLiteral("dialog-ok"));
            ok->setEnabled(okEnabled);
            QObject::connect(cancel, &QPushButton::clicked, cancel, [this] {
                ++cancelPresses;
                closeDialog(cancel);
            });
            QObject::connect(ok, &QPushButton::clicked, ok, [this] {
                ++okPresses;
                if (closeOnOk)
                    closeDialogWith(ok, QStringLiteral("ok"));
            });
            layout->addWidget(field);
            layout->addWidget(cancel);
            layout->addWidget(ok);
            return content;
        };
    }
};

class AppDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = std::make_unique<QWidget>();
        main->setObjectName(QStringLiteral("main-screen"));
        main->resize(800, 600);
        main->show();
        main->activateWindow();
        ASSERT_TRUE(waitUntilActive(main.get()));
    }

    // Opens a dialog and waits until it is the active window.
    QCoro::Task<std::optional<QVariant>> open(OkCancelDialog& dialog, bool dismissible = true)
    {
        auto task = showAppDialogValue(main.get(), dialog.builder(), dismissible);
        AppDialogRoute* route = appDialogRouteOf(dialog.ok);
        EXPECT_NE(route, nullptr);
        EXPECT_TRUE(waitUntilActive(route));
        return task;
    }

    std::unique_ptr<QWidget> main;
};

} // namespace

TEST_F(AppDialogTest, EnterPressesTheFilledButtonOrTheFocusedOne)
{
    OkCancelDialog first;
    auto firstTask = open(first);
    EXPECT_EQ(QApplication::focusWidget(), appDialogRouteOf(first.ok)); // nothing inside is focused
    pressKey(Qt::Key_Return);
    EXPECT_EQ(first.okPresses, 1);
    EXPECT_EQ(runTask(std::move(firstTask)), QVariant(QStringLiteral("ok")));

    OkCancelDialog second;
    auto secondTask = open(second);
    second.cancel->setFocus();
    pressKey(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(second.cancelPresses, 1);
    EXPECT_EQ(second.okPresses, 0);
    EXPECT_EQ(runTask(std::move(secondTask)), std::nullopt);
    EXPECT_EQ(RouteStack::instance().current(), nullptr);
}

TEST_F(AppDialogTest, ADisabledTargetSwallowsEnterAndModifiedEnterReachesTheField)
{
    OkCancelDialog dialog;
    dialog.okEnabled = false;
    auto task = open(dialog);
    dialog.field->setFocus();
    pressKey(Qt::Key_Return);
    EXPECT_EQ(dialog.field->enterPresses, 0);
    EXPECT_EQ(dialog.okPresses + dialog.cancelPresses, 0);

    for (const Qt::KeyboardModifier modifier :
         {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier})
        pressKey(Qt::Key_Return, modifier);
    EXPECT_EQ(dialog.field->enterPresses, 4);
    EXPECT_EQ(dialog.okPresses + dialog.cancelPresses, 0);
    closeDialog(dialog.field);
    runTask(std::move(task));
}

TEST_F(AppDialogTest, HoldingEnterPressesOnce)
{
    OkCancelDialog dialog;
    dialog.closeOnOk = false;
    auto task = open(dialog);
    pressKey(Qt::Key_Return);
    pressKey(Qt::Key_Return, Qt::NoModifier, true);
    pressKey(Qt::Key_Return, Qt::NoModifier, true);
    // A second key-down before the event loop turned is swallowed as well.
    pressKey(Qt::Key_Return);
    EXPECT_EQ(dialog.okPresses, 1);
    runTask(dorvalink::yieldToEventLoop()); // the event loop turns: the next key-down counts again
    pressKey(Qt::Key_Return);
    EXPECT_EQ(dialog.okPresses, 2);
    closeDialog(dialog.ok);
    runTask(std::move(task));
}

TEST_F(AppDialogTest, OnlyTheTopRouteReactsToKeys)
{
    int mainScopeKeys = 0;
    auto* mainField = new QLineEdit(main.get());
    mainField->show();
    new KeyEventScope(main.get(), [&](QKeyEvent*) {
        ++mainScopeKeys;
        return KeyEventResult::ignored;
    });
    mainField->setFocus();
    pressKey(Qt::Key_A);
    EXPECT_EQ(mainScopeKeys, 2); // press and release

    OkCancelDialog lower;
    auto lowerTask = open(lower);
    OkCancelDialog upper;
    auto upperTask = open(upper);
    EXPECT_EQ(RouteStack::instance().depth(), 3);
    pressKey(Qt::Key_Return);
    EXPECT_EQ(upper.okPresses, 1);
    EXPECT_EQ(lower.okPresses, 0);
    runTask(std::move(upperTask));

    ASSERT_TRUE(waitUntilActive(appDialogRouteOf(lower.ok)));
    lower.cancel->setFocus();
    pressKey(Qt::Key_Return);
    EXPECT_EQ(lower.cancelPresses, 1);
    runTask(std::move(lowerTask));
    EXPECT_EQ(mainScopeKeys, 2); // nothing while a dialog was above the main screen
}

TEST_F(AppDialogTest, BarrierClickAndEscapeCloseOnlyDismissibleDialogs)
{
    OkCancelDialog dismissible;
    auto task = open(dismissible, true);
    AppDialogRoute* route = appDialogRouteOf(dismissible.ok);
    QTest::mouseClick(route, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ(runTask(std::move(task)), std::nullopt);

    OkCancelDialog fixed;
    auto fixedTask = open(fixed, false);
    route = appDialogRouteOf(fixed.ok);
    QTest::mouseClick(route, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    pressKey(Qt::Key_Escape);
    route->close();
    EXPECT_TRUE(route->isVisible());
    pressKey(Qt::Key_Return);
    EXPECT_EQ(runTask(std::move(fixedTask)), QVariant(QStringLiteral("ok")));

    OkCancelDialog escaped;
    auto escapedTask = open(escaped, true);
    pressKey(Qt::Key_Escape);
    EXPECT_EQ(runTask(std::move(escapedTask)), std::nullopt);
}

TEST_F(AppDialogTest, TheBarrierShowsTheWindowBelowDimmedAndFollowsItsRepaints)
{
    auto* below = new QWidget(main.get());
    below->setGeometry(main->rect());
    below->setAutoFillBackground(true);
    const auto paintBelow = [below](const QColor& colour) {
        QPalette palette = below->palette();
        palette.setColor(QPalette::Window, colour);
        below->setPalette(palette);
    };
    paintBelow(QColor(240, 200, 40));
    below->show();

    OkCancelDialog dialog;
    auto task = open(dialog);
    AppDialogRoute* route = appDialogRouteOf(dialog.ok);
    const auto barrierPixel = [route] { return route->grab().toImage().pixelColor(3, 3); };
    const QColor first = barrierPixel();
    EXPECT_GT(first.red(), 40);
    EXPECT_LT(first.red(), 200);
    EXPECT_GT(first.red(), first.blue()); // the window's own hue, darker

    paintBelow(QColor(40, 200, 240));
    EXPECT_TRUE(QTest::qWaitFor([&] { return barrierPixel().blue() > barrierPixel().red(); }))
        << barrierPixel().name().toStdString();
    dialog.cancel->click();
    runTask(std::move(task));
}

TEST_F(AppDialogTest, AMultilineEditorThatHandlesEnterKeepsIt)
{
    int applied = 0;
    QPointer<QPlainTextEdit> editor;
    auto task = showAppDialogValue(main.get(), [&](AppDialogRoute& route) {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        editor = new QPlainTextEdit(content);
        editor->setObjectName(QStringLiteral("bulk-watermark-input"));
        new KeyEventScope(editor, [&](QKeyEvent* event) { return handleBulkInputKey(editor, event); });
        auto* apply = makeAppButton(QStringLiteral("Add"), AppButtonVariant::filled, QStringLiteral("bulk-watermark-apply"));
        QObject::connect(apply, &QPushButton::clicked, apply, [&] { ++applied; });
        layout->addWidget(editor);
        layout->addWidget(apply);
        route.setInitialFocus(editor);
        return content;
    });
    ASSERT_TRUE(waitUntilActive(appDialogRouteOf(editor)));
    ASSERT_EQ(QApplication::focusWidget(), editor.data());

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("가나"));
    QApplication::sendEvent(editor, &commit);
    editor->moveCursor(QTextCursor::Left);
    pressKey(Qt::Key_Return);
    pressKey(Qt::Key_Return, Qt::NoModifier, true);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("가\n나"));
    pressKey(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("가\n\n나"));
    editor->selectAll();
    pressKey(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("\n"));
    EXPECT_EQ(editor->textCursor().position(), 1);
    EXPECT_EQ(applied, 0);

    // While an input method composes, and right after the commit that ends it, Enter belongs to it.
    QInputMethodEvent composing(QStringLiteral("ㅎ"), {});
    QApplication::sendEvent(editor, &composing);
    EXPECT_TRUE(isComposing(editor));
    pressKey(Qt::Key_Return);
    QInputMethodEvent done;
    done.setCommitString(QStringLiteral("한"));
    QApplication::sendEvent(editor, &done);
    pressKey(Qt::Key_Return);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("\n한"));
    pressKey(Qt::Key_Return);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("\n한\n"));
    EXPECT_EQ(handleBulkInputKey(editor, std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier).get()),
              KeyEventResult::ignored);
    EXPECT_EQ(applied, 0);

    closeDialog(editor);
    runTask(std::move(task));
}

TEST_F(AppDialogTest, ResultsAreTypedAndAGoneParentEndsTheWait)
{
    auto typed = showAppDialog<int>(main.get(), [](AppDialogRoute& route) {
        auto* button = makeAppButton(QStringLiteral("Seven"), AppButtonVariant::filled);
        QObject::connect(button, &QPushButton::clicked, button, [&route] { route.closeWith(7); });
        return button;
    });
    pressKey(Qt::Key_Return);
    EXPECT_EQ(runTask(std::move(typed)), std::optional<int>(7));

    auto orphaned = showAppDialog<int>(main.get(), [](AppDialogRoute&) { return new QWidget; });
    main.reset();
    EXPECT_EQ(runTask(std::move(orphaned)), std::nullopt);
    EXPECT_EQ(RouteStack::instance().current(), nullptr);

    EXPECT_THROW(runTask(showAppDialogValue(nullptr, [](AppDialogRoute&) -> QWidget* {
                     throw std::runtime_error("builder failed");
                 })),
                 std::runtime_error);
    EXPECT_EQ(RouteStack::instance().current(), nullptr);
}

TEST_F(AppDialogTest, ScopesHearKeysFromInsideOrWhenNothingInsideIsFocused)
{
    auto* panel = new QWidget(main.get());
    auto* inside = new QLineEdit(panel);
    auto* outside = new QLineEdit(main.get());
    panel->show();
    inside->show();
    outside->show();
    int focusedOnly = 0;
    int evenUnfocused = 0;
    new KeyEventScope(panel, [&](QKeyEvent* event) {
        focusedOnly += event->type() == QEvent::KeyPress;
        return KeyEventResult::ignored;
    });
    new KeyEventScope(inside, [&](QKeyEvent* event) {
        evenUnfocused += event->type() == QEvent::KeyPress;
        // The innermost scope answers first; skipping the rest keeps the outer one out.
        return KeyEventResult::skipRemainingHandlers;
    }, true);

    inside->setFocus();
    pressKey(Qt::Key_B);
    EXPECT_EQ(evenUnfocused, 1);
    EXPECT_EQ(focusedOnly, 0);

    outside->setFocus();
    pressKey(Qt::Key_B);
    EXPECT_EQ(evenUnfocused + focusedOnly, 1); // the focus is elsewhere inside the window

    // With the focus resting on a container around it, only the scope marked "when unfocused" hears keys.
    main->setFocusPolicy(Qt::StrongFocus);
    main->setFocus();
    pressKey(Qt::Key_B);
    EXPECT_EQ(evenUnfocused, 2);
    EXPECT_EQ(focusedOnly, 0);
}

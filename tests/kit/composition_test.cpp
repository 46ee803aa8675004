// Input-method composition: the tracker every Enter-acting box asks, driven by QInputMethodEvent as an
// input method on Linux sends them (preedit updates, then the commit that ends the composition, and for
// the Korean engines the Enter passed on right after that commit).
#include "shell/kit/composition_tracker.h"
#include "shell/kit/text_editing.h"
#include "shell/kit/watermark_text_box.h"
#include "support/input_method_events.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace dorvalink::shell;
using dorvalink::test::sendCommit;
using dorvalink::test::sendPreedit;

namespace {

void sendKey(QWidget* field, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, key == Qt::Key_Return ? QStringLiteral("\r") : QString());
    QApplication::sendEvent(field, &press);
}

struct QuickBox : ::testing::Test {
    QWidget window;
    QStringList submitted;
    WatermarkTextBox* box = nullptr;
    QPlainTextEdit* field = nullptr;

    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        box = new WatermarkTextBox(QStringLiteral("quick"), QString(), [this](const QString& text) {
            submitted << text;
            return true;
        });
        layout->addWidget(box);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &window; }));
        field = box->field();
        field->setFocus();
    }
};

} // namespace

TEST_F(QuickBox, AnEnterWhileComposingOrRightAfterTheCommitDoesNothing)
{
    sendCommit(field, QStringLiteral("대외"));
    sendPreedit(field, QStringLiteral("ㅂ"));
    sendPreedit(field, QStringLiteral("비"));
    ASSERT_TRUE(isComposing(field));

    sendKey(field, Qt::Key_Return); // the preedit shows: nothing happens
    sendKey(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(submitted.isEmpty());
    EXPECT_EQ(field->toPlainText(), QStringLiteral("대외"));

    sendCommit(field, QStringLiteral("비")); // the composition ends with its commit …
    EXPECT_FALSE(isComposing(field));
    sendKey(field, Qt::Key_Return); // … and the engine passes the Enter on: still nothing
    EXPECT_TRUE(submitted.isEmpty());
    EXPECT_EQ(field->toPlainText(), QStringLiteral("대외비"));

    sendKey(field, Qt::Key_Return); // the user's own Enter
    EXPECT_EQ(submitted, QStringList{"대외비"});
}

TEST_F(QuickBox, OtherInputBetweenTheCommitAndTheEnterLetsTheEnterAct)
{
    // A commit that ends nothing (a paste through the input method, a plain typed text) leaves Enter alone.
    sendCommit(field, QStringLiteral("하나"));
    sendKey(field, Qt::Key_Return);
    EXPECT_EQ(submitted, QStringList{"하나"});

    sendPreedit(field, QStringLiteral("두"));
    sendCommit(field, QStringLiteral("두"));
    sendKey(field, Qt::Key_End); // the user moved on before pressing Enter
    sendKey(field, Qt::Key_Return);
    EXPECT_EQ(submitted, (QStringList{"하나", "두"}));

    sendPreedit(field, QStringLiteral("셋"));
    sendCommit(field, QString()); // a composition cancelled by the engine also ends it
    sendKey(field, Qt::Key_Return);
    EXPECT_EQ(submitted.size(), 2);
}

TEST(CompositionTracker, ReportsTheRangeAtTheCaretAndTellsOnceTheFieldHoldsTheText)
{
    QPlainTextEdit field;
    CompositionTracker* tracker = CompositionTracker::of(&field);
    EXPECT_EQ(CompositionTracker::of(&field), tracker); // one per field
    EXPECT_EQ(tracker->composingRange(), CompositionRange{});

    QStringList textsWhenReported;
    QObject::connect(tracker, &CompositionTracker::compositionChanged, &field,
                     [&] { textsWhenReported << field.toPlainText(); });

    sendCommit(&field, QStringLiteral("첫\n둘"));
    QCoreApplication::processEvents();
    EXPECT_EQ(textsWhenReported, QStringList{"첫\n둘"});

    sendPreedit(&field, QStringLiteral("셋"));
    EXPECT_EQ(tracker->composingRange(), (CompositionRange{3, 4}));
    QCoreApplication::processEvents();

    sendCommit(&field, QStringLiteral("셋"));
    EXPECT_EQ(tracker->composingRange(), CompositionRange{});
    // The report of the end comes after the field took the commit.
    QCoreApplication::processEvents();
    EXPECT_EQ(textsWhenReported.last(), QStringLiteral("첫\n둘셋"));
}

TEST(CompositionTracker, ALineFieldWithoutABoxAroundItNeverSeesTheInputMethodsEnter)
{
    QLineEdit field;
    CompositionTracker::of(&field);
    QSignalSpy returns(&field, &QLineEdit::returnPressed);

    sendPreedit(&field, QStringLiteral("이"));
    sendKey(&field, Qt::Key_Return);
    sendCommit(&field, QStringLiteral("이름"));
    sendKey(&field, Qt::Key_Return);
    EXPECT_EQ(returns.count(), 0);
    sendKey(&field, Qt::Key_Return);
    EXPECT_EQ(returns.count(), 1);
    EXPECT_EQ(field.text(), QStringLiteral("이름"));
}

// The name prompt: trimmed names only, cancel gives none, Enter saves without cutting a Korean syllable.
#include "support/run_task.h"
#include "support/widget_helpers.h"
#include "workspace/recipes/name_prompt_dialog.h"

#include <QLineEdit>
#include <QPushButton>

using namespace dorvalink;
using dorvalink::test::runTask;
using dorvalink::test::waitForShown;

namespace {

// Waits until the prompt's field is on screen, found by its object name, so a test can call this
// right after asking for a name.
QLineEdit* promptField()
{
    return waitForShown<QLineEdit>(QStringLiteral("name-prompt-field"));
}

// Sends the press straight to the field with the "\r" text of a real Return key. What the field
// queues in response runs only at the next event loop turn.
void sendEnter(QWidget* field)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(field, &press);
}

} // namespace

TEST(NamePromptDialog, GivesTheTrimmedNameOrNothing)
{
    QWidget window;
    window.resize(700, 500);
    window.show();

    const struct {
        const char* name;
        const char* initial;
        // Acts as the user while the prompt is open. Each one has to end the dialog, since the
        // loop then waits for the task's result.
        std::function<void(QLineEdit*)> answer;
        std::optional<QString> expected;
    } cases[] = {
        {"save keeps the initial text", "기존 이름", [](QLineEdit*) {
             waitForShown<QPushButton>(QStringLiteral("name-prompt-save"))->click();
         }, QStringLiteral("기존 이름")},
        {"save trims", "", [](QLineEdit* field) {
             // The tab, the plain spaces and the ideographic space U+3000 at the ends all go; the
             // space inside the name stays.
             test::commitText(field, QStringLiteral("  \t새 레시피\u3000 "));
             waitForShown<QPushButton>(QStringLiteral("name-prompt-save"))->click();
         }, QStringLiteral("새 레시피")},
        {"cancel", "기존 이름", [](QLineEdit*) {
             waitForShown<QPushButton>(QStringLiteral("name-prompt-cancel"))->click();
         }, std::nullopt},
        {"Escape", "기존 이름", [](QLineEdit* field) { test::pressKey(field->window(), Qt::Key_Escape); }, std::nullopt},
        {"a blank name keeps the dialog open", "", [](QLineEdit* field) {
             // Both ways of saving are tried on a blank name. The events are processed before the
             // visibility check, because a close queued by the Enter would otherwise go unnoticed.
             // The name "A" then ends the dialog.
             test::commitText(field, QStringLiteral("   "));
             waitForShown<QPushButton>(QStringLiteral("name-prompt-save"))->click();
             sendEnter(field);
             QCoreApplication::processEvents(); // what the Enter queued
             EXPECT_TRUE(field->isVisible());
             field->setText(QStringLiteral("A"));
             sendEnter(field);
         }, QStringLiteral("A")},
    };
    for (const auto& c : cases) {
        // The prompt opens while its task is still pending, so the task is kept in `asking` and
        // its result collected only after the answer.
        auto asking = workspace::showNamePrompt(&window, QStringLiteral("새 레시피 이름"), QString::fromUtf8(c.initial));
        QLineEdit* field = promptField();
        EXPECT_EQ(field->text(), QString::fromUtf8(c.initial)) << c.name;
        // The user can type at once, without clicking into the field.
        EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); })) << c.name;
        c.answer(field);
        EXPECT_EQ(runTask(std::move(asking)), c.expected) << c.name;
    }
}

// Three Enters are sent and only the last may save. Saving on the first would give "김철" and lose
// the syllable still in composition.
TEST(NamePromptDialog, EnterNeverCutsOffTheSyllableBeingComposed)
{
    QWidget window;
    window.resize(700, 500);
    window.show();

    auto asking = workspace::showNamePrompt(&window, QStringLiteral("새 레시피 이름"), QString());
    QLineEdit* field = promptField();
    test::commitText(field, QStringLiteral("김철"));
    // Leaves "수" as uncommitted composition text after the committed "김철".
    test::composeText(field, QStringLiteral("수"));
    sendEnter(field); // belongs to the input method: the syllable is still being composed
    // The commit ends the composition, so the Enter that follows can no longer be told apart by a
    // pending syllable. It must be ignored because no event loop turn lies between the two.
    test::commitText(field, QStringLiteral("수"));
    sendEnter(field); // the Enter a Korean engine passes on right after its commit
    QCoreApplication::processEvents(); // what the Enter queued
    ASSERT_TRUE(field->isVisible());
    // Now the event loop has turned since the commit, so this one is a deliberate Enter and saves.
    sendEnter(field);
    EXPECT_EQ(runTask(std::move(asking)), QStringLiteral("김철수"));
}

// The Enter rule of app dialogs as a table over buttons, event and frame state.
#include "shell/kit/dialog_enter_rule.h"

#include <gtest/gtest.h>

#include <vector>

using namespace dorvalink::shell;

namespace {

// The values are, in order: has focus, is marked for auto-focus, is filled, is enabled. The
// default button counts as enabled, since a row of three plain ones still gets its last one
// pressed.
constexpr DialogEnterButton plain{};
constexpr DialogEnterButton filled{false, false, true, true};
constexpr DialogEnterButton focused{true, false, false, true};
constexpr DialogEnterButton autoFocus{false, true, false, true};
constexpr DialogEnterButton disabledFilled{false, false, true, false};

// One row of the table. pressIndex is a position in buttons, or -1 for no press. The result is
// separate from it: handled with -1 means that Enter is swallowed and nothing happens.
struct EnterCase {
    const char* name;
    std::vector<DialogEnterButton> buttons;
    DialogEnterEvent event;
    DialogEnterState state;
    KeyEventResult result;
    int pressIndex;
};

// The ordinary case: an Enter key, going down, with no modifier held.
const DialogEnterEvent enterDown{true, KeyPhase::down, Qt::NoModifier};

} // namespace

// The target is the focused button, else the first auto-focus one, else the last filled one, else
// the last of all. Whether it is enabled is looked at after that choice: with {plain,
// disabledFilled} the target is 1, so nothing is pressed and button 0 does not step in.
TEST(DialogEnterRule, PicksTheTargetAndConsumesAsTheFrameShould)
{
    const auto handled = KeyEventResult::handled;
    const auto ignored = KeyEventResult::ignored;
    // The frame state lists whether the dialog is on top, whether a press is pending and whether a
    // multi-line editor has focus. The empty state {} stands for a dialog on top with neither.
    const std::vector<EnterCase> cases = {
        {"cancel and filled OK, nothing focused: OK", {plain, filled}, enterDown, {}, handled, 1},
        {"focus on cancel wins over filled OK", {focused, filled}, enterDown, {}, handled, 0},
        {"auto-focus button wins over the last filled", {autoFocus, plain, filled}, enterDown, {}, handled, 0},
        {"focus wins over auto-focus", {autoFocus, focused}, enterDown, {}, handled, 1},
        {"first auto-focus button in tree order", {plain, autoFocus, autoFocus}, enterDown, {}, handled, 1},
        {"last filled of several", {filled, filled, plain}, enterDown, {}, handled, 1},
        {"no filled button: the last one", {plain, plain, plain}, enterDown, {}, handled, 2},
        {"disabled target is consumed without a press", {plain, disabledFilled}, enterDown, {}, handled, -1},
        {"no buttons: left alone", {}, enterDown, {}, ignored, -1},
        {"numpad Enter carries the keypad flag only",
         {plain, filled}, {true, KeyPhase::down, Qt::KeypadModifier}, {}, handled, 1},
        {"shift", {plain, filled}, {true, KeyPhase::down, Qt::ShiftModifier}, {}, ignored, -1},
        {"control", {plain, filled}, {true, KeyPhase::down, Qt::ControlModifier}, {}, ignored, -1},
        {"alt", {plain, filled}, {true, KeyPhase::down, Qt::AltModifier}, {}, ignored, -1},
        {"meta", {plain, filled}, {true, KeyPhase::down, Qt::MetaModifier}, {}, ignored, -1},
        {"repeat is swallowed", {plain, filled}, {true, KeyPhase::repeat, Qt::NoModifier}, {}, handled, -1},
        {"key up is ignored", {plain, filled}, {true, KeyPhase::up, Qt::NoModifier}, {}, ignored, -1},
        {"other keys are ignored", {plain, filled}, {false, KeyPhase::down, Qt::NoModifier}, {}, ignored, -1},
        {"a press still pending swallows", {plain, filled}, enterDown, {true, true, false}, handled, -1},
        {"a route under another dialog does nothing", {plain, filled}, enterDown, {false, false, false}, ignored, -1},
        {"a focused multi-line editor keeps Enter", {plain, filled}, enterDown, {true, false, true}, ignored, -1},
    };
    for (const EnterCase& c : cases) {
        // Result and index are checked separately, and the row's name is printed on a failure,
        // because all rows share these two lines.
        const DialogEnterDecision decision = decideDialogEnter(c.event, c.state, c.buttons);
        EXPECT_EQ(decision.result, c.result) << c.name;
        EXPECT_EQ(decision.pressIndex, c.pressIndex) << c.name;
    }
}

/*
 * Decides what a key event does to a dialog's buttons, without touching a widget.
 * decideDialogEnter first lets events that are not its business pass as ignored, then swallows
 * repeats and presses during a pending one, and only then asks chooseEnterTarget for an index into
 * the caller's span. Neither function keeps state, so the caller supplies pressPending and carries
 * out the returned press.
 */
#include "shell/kit/dialog_enter_rule.h"

#include <algorithm>

namespace dorvalink::shell {

int chooseEnterTarget(std::span<const DialogEnterButton> buttons)
{
    const auto indexWhere = [&](auto predicate) -> int {
        const auto found = std::find_if(buttons.begin(), buttons.end(), predicate);
        return found == buttons.end() ? -1 : static_cast<int>(found - buttons.begin());
    };
    if (const int focused = indexWhere([](const DialogEnterButton& b) { return b.containsFocus; }); focused >= 0)
        return focused;
    if (const int autoFocus = indexWhere([](const DialogEnterButton& b) { return b.autoFocus; }); autoFocus >= 0)
        return autoFocus;
    for (int i = static_cast<int>(buttons.size()) - 1; i >= 0; --i) {
        if (buttons[i].filled)
            return i;
    }
    // An empty span gives 0 - 1 = -1, which decideDialogEnter takes as no target.
    return static_cast<int>(buttons.size()) - 1;
}

DialogEnterDecision decideDialogEnter(const DialogEnterEvent& event, const DialogEnterState& state,
                                      std::span<const DialogEnterButton> buttons)
{
    constexpr Qt::KeyboardModifiers blocking = Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier
        | Qt::MetaModifier;
    if (!state.routeIsCurrent || !event.isEnterKey || event.phase == KeyPhase::up)
        return {};
    // The keypad modifier is not in the mask, so numpad Enter still passes.
    if (event.modifiers & blocking)
        return {};
    if (state.focusInMultilineEditor)
        return {};
    if (event.phase == KeyPhase::repeat || state.pressPending)
        return {KeyEventResult::handled, -1};
    const int target = chooseEnterTarget(buttons);
    if (target < 0)
        return {};
    // A disabled target still consumes Enter; no other button is tried in its place.
    if (!buttons[target].enabled)
        return {KeyEventResult::handled, -1};
    return {KeyEventResult::handled, target};
}

} // namespace dorvalink::shell

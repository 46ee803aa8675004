#pragma once

// Which button Enter presses inside an app dialog. Pure decision over a description of the event and of
// the dialog's push buttons (in tree order), so the rule is tested without widgets.

#include "shell/kit/key_event_router.h"

#include <Qt>

#include <span>

namespace dorvalink::shell {

enum class KeyPhase { down, repeat, up };

struct DialogEnterEvent {
    bool isEnterKey = false; // Enter or numpad Enter
    KeyPhase phase = KeyPhase::down;
    Qt::KeyboardModifiers modifiers;
};

struct DialogEnterState {
    bool routeIsCurrent = true;
    bool pressPending = false;
    // A focused multi-line editor inserts line breaks on Enter itself; the dialog leaves it alone.
    bool focusInMultilineEditor = false;
};

struct DialogEnterButton {
    bool containsFocus = false;
    bool autoFocus = false;
    bool filled = false;
    bool enabled = true;
};

struct DialogEnterDecision {
    KeyEventResult result = KeyEventResult::ignored;
    int pressIndex = -1; // the button to press, -1 for none
};

// Focused button, else the first one marked for automatic focus, else the last filled one, else the last
// one; -1 without buttons.
int chooseEnterTarget(std::span<const DialogEnterButton> buttons);

DialogEnterDecision decideDialogEnter(const DialogEnterEvent& event, const DialogEnterState& state,
                                      std::span<const DialogEnterButton> buttons);

} // namespace dorvalink::shell

#pragma once

#include <QFlags>

namespace dorvalink::workspace {

// What a change of the workspace screen's state touched. A panel listens for its own concerns and resyncs
// only when one of them changed; `screen` covers what the whole screen shows (busy flags, the overlay, the
// read-only notice, the version text).
enum class WorkspaceConcern {
    library = 0x01,
    task = 0x02,
    sources = 0x04,
    recipe = 0x08,
    preview = 0x10,
    exporting = 0x20,
    history = 0x40,
    screen = 0x80,
};

Q_DECLARE_FLAGS(WorkspaceConcerns, WorkspaceConcern)
Q_DECLARE_OPERATORS_FOR_FLAGS(WorkspaceConcerns)

// Every concern at once (an undo or redo step, the start-up restore).
inline constexpr WorkspaceConcerns allWorkspaceConcerns()
{
    return WorkspaceConcerns(0xFF);
}

} // namespace dorvalink::workspace

#pragma once

// Modal dialogs are opened with open() and awaited, never run in a nested event loop with exec(): the
// rest of the app keeps its own event handling and may close the dialog's window meanwhile.

#include <QCoro/QCoroTask>

#include <optional>

class QDialog;

namespace dorvalink::platform {

// Opens the dialog and waits until it finishes; gives its result code, or none when the dialog was
// destroyed first (its parent window went away: then the dialog must not be touched). A dialog that
// finished is deleted later, from the event loop, so the caller reads what was chosen right after the await.
QCoro::Task<std::optional<int>> openModalDialog(QDialog* dialog);

} // namespace dorvalink::platform

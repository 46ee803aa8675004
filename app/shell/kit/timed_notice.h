#pragma once

// A short notice at the bottom of a window that goes by itself after its time.

#include <QString>

#include <chrono>

class QWidget;

namespace dorvalink::shell {

// Shows `text` (already in the UI language) centred at the bottom of `anchor`'s window for `duration`;
// a newer notice on the same window replaces the one on show.
void showTimedNotice(QWidget* anchor, const QString& text, std::chrono::milliseconds duration);

} // namespace dorvalink::shell

#pragma once

// A drop-down menu that a button opens and closes. The menu opens without a nested event loop (popup, not
// exec), so coroutines and timers run on while it shows; a press on its button while it is open only
// closes it.

class QMenu;
class QWidget;

namespace dorvalink::shell {

enum class MenuAlignment { left, right };

// Opens `menu` below `anchor` (its left or right edge on the anchor's), or closes it when it is open.
void togglePopupMenu(QMenu* menu, QWidget* anchor, MenuAlignment alignment);

} // namespace dorvalink::shell

#pragma once

// The library panel's context menu: a popup opened with popup() and awaited (no nested event loop). Gives
// the value of the chosen entry, none when the menu was dismissed or went away.

#include "workspace/library/watermark_library_panel_state.h"

#include <QCoro/QCoroTask>

namespace dorvalink::workspace {

QCoro::Task<std::optional<QString>> popupLibraryMenu(QWidget* parent, QPoint globalPosition,
                                                     QList<LibraryMenuEntry> entries);

} // namespace dorvalink::workspace

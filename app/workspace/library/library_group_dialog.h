#pragma once

// The dialog of the menu entry "그룹에 추가…": one choice per group that can take the selection, labelled with
// its path; a text instead when there is none. Gives the chosen group's id, none when closed without one.

#include "workspace/library/watermark_library_panel_state.h"

#include <QCoro/QCoroTask>

namespace dorvalink::workspace {

QCoro::Task<std::optional<QString>> chooseLibraryGroup(QWidget* parent, QList<LibraryGroupChoice> choices);

} // namespace dorvalink::workspace

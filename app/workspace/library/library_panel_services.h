#pragma once

// The library panel's services on the real display: text measuring in the rows' font, the yes-or-no
// question, the group dialog and the popup menu over `context`, and the system clipboard.

#include "workspace/library/watermark_library_panel_state.h"

class QWidget;

namespace dorvalink::workspace {

WatermarkLibraryPanelServices libraryPanelDisplayServices(QWidget* context);

} // namespace dorvalink::workspace

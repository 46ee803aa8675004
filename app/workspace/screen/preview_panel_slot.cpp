// The preview panel's region, with the bottom bar as its last row.

#include "workspace/screen/panel_slots.h"

#include "workspace/preview/preview_panel.h"

namespace dorvalink::workspace {

QWidget* buildPreviewPanel(WorkspaceScreenState& state, QWidget* topBarSlot, QWidget* parent)
{
    return new PreviewPanel(state, topBarSlot, parent);
}

} // namespace dorvalink::workspace

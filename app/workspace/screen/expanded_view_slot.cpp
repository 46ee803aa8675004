// The page viewer's region of the preview panel, shown while a PDF is expanded.

#include "workspace/preview/expanded_preview_view.h"
#include "workspace/screen/panel_slots.h"

namespace dorvalink::workspace {

QWidget* buildExpandedPageView(WorkspaceScreenState& state, QWidget* parent)
{
    return new ExpandedPreviewView(state, parent);
}

} // namespace dorvalink::workspace

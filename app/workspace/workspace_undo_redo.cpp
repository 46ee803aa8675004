// The screen's own keys: undo and redo, and Escape out of the page viewer.

#include "workspace/workspace_screen_state.h"

#include "workspace/control/preview_view_controller.h"
#include "workspace/control/workspace_history_controller.h"

#include <Qt>

namespace dorvalink::workspace {

bool WorkspaceScreenState::handleScreenKey(const UndoRedoKeyContext& context)
{
    if (m_history->handleUndoRedoKey(context))
        return true;
    if (context.key != Qt::Key_Escape || !context.isKeyDown || !m_previewView->isViewerOpen())
        return false;
    closePageViewer();
    return true;
}

} // namespace dorvalink::workspace

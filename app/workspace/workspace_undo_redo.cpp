// The screen's own keys: undo and redo, and Escape out of the page viewer.

#include "workspace/workspace_screen_state.h"

#include <Qt>

namespace dorvalink::workspace {

bool WorkspaceScreenState::handleScreenKey(const UndoRedoKeyContext& context)
{
    if (m_history->handleUndoRedoKey(context))
        return true;
    if (context.key != Qt::Key_Escape || !context.isKeyDown || !expandedPdfPath)
        return false;
    closePageViewer();
    return true;
}

} // namespace dorvalink::workspace

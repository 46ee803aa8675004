// The task watermark panel's inline row edit (filled in by the task panel).

#include "workspace/workspace_screen_state.h"

namespace dorvalink::workspace {

void WorkspaceScreenState::commitEditorText(bool /*releaseFocus*/) {}

} // namespace dorvalink::workspace

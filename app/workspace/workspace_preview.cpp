// The preview loop and what holds it (filled in by the preview panel).

#include "workspace/workspace_screen_state.h"

namespace dorvalink::workspace {

void WorkspaceScreenState::refreshPreviewIfIdle() {}

} // namespace dorvalink::workspace

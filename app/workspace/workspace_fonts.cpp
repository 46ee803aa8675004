// The font notice a preview, a page or an export run reports.

#include "workspace/workspace_screen_state.h"

#include "workspace/control/font_controller.h"

namespace dorvalink::workspace {

void WorkspaceScreenState::applyFontNotice(const engine::FontNoticeUpdate& update)
{
    if (update.kind == engine::FontNoticeUpdate::Kind::keep)
        return;
    rebuild(WorkspaceConcern::recipe, [&] { m_fonts->applyNoticeUpdate(update); });
}

} // namespace dorvalink::workspace

// The recipe settings panel's region (filled in by the recipe panel).

#include "workspace/screen/panel_slots.h"

namespace dorvalink::workspace {

QWidget* buildRecipePanel(WorkspaceScreenState&, QWidget* parent)
{
    return makePanelPlaceholder(QStringLiteral("workspace-recipe-panel"), QStringLiteral("레시피"),
                                QStringLiteral("tune"), nullptr, nullptr, parent);
}

} // namespace dorvalink::workspace

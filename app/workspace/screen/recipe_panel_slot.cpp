// The recipe settings panel's region.

#include "workspace/recipes/recipe_panel.h"
#include "workspace/screen/panel_slots.h"

namespace dorvalink::workspace {

QWidget* buildRecipePanel(WorkspaceScreenState& state, QWidget* parent)
{
    return new RecipePanel(state, parent);
}

} // namespace dorvalink::workspace

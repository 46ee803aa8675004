// The recipe settings panel's region.

#include "workspace/panel_slots.h"

#include "workspace/control/font_controller.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/recipes/recipe_panel.h"
#include "workspace/workspace_screen_state.h"

namespace dorvalink::workspace {

// The callbacks hold a QPointer in place of a reference and test it at each call. Once the state
// is gone, actions do nothing and queries answer with an empty list, an empty string or no notice.
RecipePanelInputs recipePanelInputs(WorkspaceScreenState& state)
{
    // The panel may outlive the state by a moment (a slider row ends its drag as it goes).
    const QPointer<WorkspaceScreenState> guard(&state);
    RecipePanelInputs inputs;
    // The panel hands over a task and gets nothing back, so it cannot wait for the action or learn
    // its outcome here.
    inputs.runAction = [guard](QCoro::Task<void> action) {
        if (guard)
            guard->startDetached(std::move(action));
    };
    inputs.runRecipeAction = [guard](QCoro::Task<bool> action) {
        if (guard)
            guard->runRecipeAction(std::move(action));
    };
    inputs.showMessage = [guard](const QString& text) {
        if (guard)
            guard->startDetached(guard->showMessageDialog(text));
    };
    inputs.chooseColor = [guard] {
        if (guard)
            guard->startDetached(guard->chooseColorFromWheel());
    };
    inputs.fontChoiceEntries = [guard] { return guard ? guard->fontChoiceEntries() : QList<FontChoiceEntry>(); };
    inputs.selectedFontChoice = [guard] { return guard ? guard->selectedFontChoice() : QString(); };
    inputs.chooseFont = [guard](const QString& value) {
        if (guard)
            guard->onFontChoiceSelected(value);
    };
    inputs.fontNotice = [guard] { return guard ? guard->fonts().fallbackNotice() : std::nullopt; };
    // The font list and its notice change under the recipe concern.
    inputs.followFonts = [guard](QObject* context, std::function<void()> onChange) {
        // Reads the guard without a test, so it has to be called while the state exists. The
        // connection ends by itself when `context` is destroyed, and the returned handle lets the
        // caller end it sooner.
        return QObject::connect(guard.data(), &WorkspaceScreenState::changed, context,
                                [onChange = std::move(onChange)](WorkspaceConcerns concerns) {
                                    // `concerns` is a set of flags, so a change that touches the
                                    // recipe among other things still gets through.
                                    if (concerns & WorkspaceConcern::recipe)
                                        onChange();
                                });
    };
    // Start and end go to the history controller as a pair; a new slider row has to report both.
    inputs.sliderDragStarted = [guard] {
        if (guard)
            guard->historyController().beginSliderDrag();
    };
    inputs.sliderDragEnded = [guard] {
        if (guard)
            guard->historyController().endSliderDrag();
    };
    // A plain address that the guard does not cover, so it may be used only while the recipe
    // controller exists.
    inputs.openPasswordField = &state.recipeController().openPasswordField();
    return inputs;
}

QWidget* buildRecipePanel(WorkspaceScreenState& state, QWidget* parent)
{
    return new RecipePanel(state.document(), state.recipeController(), recipePanelInputs(state), parent);
}

} // namespace dorvalink::workspace

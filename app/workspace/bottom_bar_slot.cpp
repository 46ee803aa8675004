// The bottom bar's region: the bar itself, over the screen state's folder and export.

#include "workspace/panel_slots.h"

#include "workspace/bottom_bar/workspace_bottom_bar.h"
#include "workspace/concern_follower.h"
#include "workspace/control/output_folder_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/workspace_screen_state.h"

namespace dorvalink::workspace {

namespace {

// Everything the bar shows follows these.
constexpr WorkspaceConcerns kBarConcerns = WorkspaceConcern::exporting | WorkspaceConcern::screen
                                         | WorkspaceConcern::sources | WorkspaceConcern::task
                                         | WorkspaceConcern::library | WorkspaceConcern::recipe;

} // namespace

// The functions hold the state by reference and read it at each call, so the state must outlive
// the bar that uses them.
WorkspaceBottomBarInputs bottomBarInputs(WorkspaceScreenState& state)
{
    WorkspaceBottomBarInputs inputs;
    inputs.folderLabel = [&state] { return state.outputFolderButtonLabel(); };
    // While the picker is open the label is not treated as a path, even with a folder set, so the
    // bar elides it at the end and not in the middle.
    inputs.folderLabelIsPath = [&state] { return state.document().outputFolder() && !state.outputFolderPicker().isPickerOpen(); };
    inputs.folderTooltip = [&state] { return state.outputFolderTooltip(); };
    inputs.canChooseFolder = [&state] { return state.canChooseOutputFolder(); };
    inputs.chooseFolder = [&state] { state.onOutputFolderEntry(); };
    inputs.exportOutlook = [&state] { return state.exportOutlook(); };
    // Passes on the outlook the bar already has, so the state need not work it out a second time.
    inputs.exportButtonFace = [&state](const ExportOutlook& outlook) { return state.exportButtonFace(outlook); };
    inputs.exportButtonTooltip = [&state](const ExportOutlook& outlook) { return state.exportButtonTooltip(outlook); };
    inputs.startExport = [&state] { state.onExportButton(); };
    // A change outside these concerns does not resync the bar; a new input that depends on another
    // concern needs it added to kBarConcerns.
    inputs.followChanges = followConcerns(state, kBarConcerns);
    return inputs;
}

QWidget* buildBottomBar(WorkspaceScreenState& state, QWidget* parent)
{
    // A non-null parent owns the bar and deletes it.
    return new WorkspaceBottomBar(bottomBarInputs(state), parent);
}

} // namespace dorvalink::workspace

// The top bar's controls over the screen state's history, release check and operations.

#include "workspace/panel_slots.h"

#include "workspace/concern_follower.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/screen/workspace_top_bar.h"
#include "workspace/workspace_screen_state.h"

namespace dorvalink::workspace {

namespace {

// The screen's changes that move a busy state the bar or its menu shows.
constexpr WorkspaceConcerns kBusyConcerns = WorkspaceConcern::exporting | WorkspaceConcern::screen
                                          | WorkspaceConcern::recipe | WorkspaceConcern::library;

// Each entry is a function that asks the state when it is called, so the menu sees the present
// sign-in and permissions and not those at build time. The state is captured by reference and must
// outlive the menu.
SettingsMenuInputs settingsMenuInputs(WorkspaceScreenState& state)
{
    SettingsMenuInputs inputs;
    // The menu learns just whether an account is present, not the account itself.
    inputs.isSignedIn = [&state] { return state.inputs().account.has_value(); };
    inputs.canChooseOutputFolder = [&state] { return state.canChooseOutputFolder(); };
    inputs.canOpenBackupMenu = [&state] { return state.canOpenBackupMenu(); };
    inputs.canOpenAppInformation = [&state] { return state.canOpenAppInformation(); };
    inputs.openHelp = [&state] { state.onHelpEntry(); };
    inputs.openAccount = [&state] { state.onAccountButton(); };
    inputs.chooseOutputFolder = [&state] { state.onOutputFolderEntry(); };
    inputs.openBackupMenu = [&state] { state.openBackupMenu(); };
    inputs.openAppInformation = [&state] { state.onAppInformationEntry(); };
    inputs.toggleTooltips = [&state] { state.toggleTooltips(); };
    inputs.chooseLanguage = [&state](const QLocale& locale) { state.chooseAppLanguage(locale); };
    inputs.chooseThemeMode = [&state](shell::ThemeMode mode) { state.chooseThemeMode(mode); };
    return inputs;
}

} // namespace

// The bar's own account button and the menu's account entry both end in onAccountButton(), so they
// behave alike.
WorkspaceTopBarInputs topBarInputs(WorkspaceScreenState& state)
{
    WorkspaceTopBarInputs inputs;
    inputs.account = [&state] { return state.inputs().account; };
    inputs.openAccount = [&state] { state.onAccountButton(); };
    // The functions above give no notice when their answers change. This supplies it, limited to
    // the four concerns in the mask, so other changes of the state do not refresh the bar.
    inputs.followBusyStates = followConcerns(state, kBusyConcerns);
    inputs.menu = settingsMenuInputs(state);
    return inputs;
}

// Qt's parent ownership applies to the returned bar; with a null parent the caller has to delete
// it.
QWidget* buildWorkspaceTopBar(WorkspaceScreenState& state, QWidget* parent)
{
    return new WorkspaceTopBar(state.historyController(), state.releaseCheck(), topBarInputs(state), parent);
}

} // namespace dorvalink::workspace

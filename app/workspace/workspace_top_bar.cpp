// What the top bar and its settings menu start, and when each of their controls can act.

#include "workspace/workspace_screen_state.h"

#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "localization/tooltip_settings.h"
#include "shell/settings/app_settings.h"
#include "workspace/control/backup_flow_controller.h"
#include "workspace/control/export_controller.h"
#include "workspace/control/output_folder_controller.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/control/release_check_controller.h"
#include "workspace/control/workspace_restore_controller.h"
#include "workspace/services/workspace_screen_inputs.h"

namespace dorvalink::workspace {

namespace {

// Sends each top bar entry to its controller, dialog or shell setting, starting longer work
// detached without waiting for it. The language, theme and tooltip choices first ask settingsStore
// for a place to save: it prefers the store that the workspace restore holds, otherwise opens one,
// and without a store the choice is dropped. The output folder and app information entries check
// their own conditions before they start.
std::shared_ptr<platform::PreferencesStore> settingsStore(const WorkspaceScreenState& state)
{
    if (std::shared_ptr<platform::PreferencesStore> store = state.workspaceRestore().store())
        return store;
    return state.services().openPreferences ? state.services().openPreferences() : nullptr;
}

} // namespace

void WorkspaceScreenState::onAccountButton()
{
    // With an account present the method returns here even if no dialog opener was given, so
    // signIn runs only without an account.
    if (m_inputs->account) {
        if (m_inputs->openAccountDialog)
            startDetached(m_inputs->openAccountDialog());
        return;
    }
    if (m_inputs->signIn)
        m_inputs->signIn();
}

bool WorkspaceScreenState::canChooseOutputFolder() const
{
    // The picker check keeps a second folder picker from opening over the first.
    return !m_exportController->isRunning() && !m_outputFolder->isPickerOpen();
}

bool WorkspaceScreenState::canOpenAppInformation() const
{
    return !m_exportController->isRunning() && !m_backupFlows->isRunning();
}

void WorkspaceScreenState::onHelpEntry()
{
    if (m_mounted && m_services->dialogs)
        startDetached(m_services->dialogs->showHelpVideos());
}

void WorkspaceScreenState::onOutputFolderEntry()
{
    if (canChooseOutputFolder())
        startDetached(m_outputFolder->choose());
}

void WorkspaceScreenState::onAppInformationEntry()
{
    // Asked again at the click, because an export or backup can have started since the menu was
    // drawn.
    if (canOpenAppInformation())
        startDetached(m_releaseCheck->openAppInformation());
}

void WorkspaceScreenState::chooseAppLanguage(const QLocale& locale)
{
    const std::shared_ptr<platform::PreferencesStore> store = settingsStore(*this);
    shell::LocaleController* controller = shell::localeControllerOf();
    if (!controller || !store)
        return;
    startDetached(shell::setAppLocale(controller, locale, store));
}

void WorkspaceScreenState::chooseThemeMode(shell::ThemeMode mode)
{
    const std::shared_ptr<platform::PreferencesStore> store = settingsStore(*this);
    if (store)
        startDetached(shell::setThemeMode(shell::themeModeControllerOf(), mode, store));
}

void WorkspaceScreenState::toggleTooltips()
{
    const std::shared_ptr<platform::PreferencesStore> store = settingsStore(*this);
    shell::TooltipSettings* settings = shell::tooltipSettingsOf();
    // The opposite value is worked out before the task starts, so the task receives a fixed target
    // and not a request to flip whatever it finds later.
    if (settings && store)
        startDetached(shell::setTooltipsEnabled(settings, !settings->enabled(), store));
}

} // namespace dorvalink::workspace

// The top bar's backup entry, and what the backup flows take from the screen: the live workspace as a
// bundle, and the commit of an import with the screen's update.

#include "workspace/workspace_screen_state.h"

#include "backup/backup_file_names.h"
#include "common/errors.h"
#include "data/stored_workspace_copy.h"
#include "engine/fonts/recipe_font_resolution.h"
#include "localization/korean_translation.h"
#include "workspace/control/backup_flow_controller.h"
#include "workspace/control/close_flow_controller.h"
#include "workspace/control/export_controller.h"
#include "workspace/control/font_controller.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/control/release_check_controller.h"
#include "workspace/control/task_controller.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/control/workspace_restore_controller.h"
#include "workspace/document/workspace_document.h"

namespace dorvalink::workspace {

bool WorkspaceScreenState::canOpenBackupMenu() const
{
    const bool restored = m_restore->isLibraryRestored() && m_recipeController->areRecipesRestored();
    return (restored || m_document->isReadOnly()) && !m_exportController->isRunning();
}

void WorkspaceScreenState::openBackupMenu()
{
    if (canOpenBackupMenu())
        startDetached(m_backupFlows->runMenu());
}

BackupFlowInputs WorkspaceScreenState::backupFlowInputs()
{
    // Each function returns the task of a member coroutine, so no coroutine keeps a lambda's captures.
    BackupFlowInputs inputs;
    inputs.services = *m_services;
    inputs.isAlive = [this] { return m_mounted; };
    inputs.isQuitting = [this] { return m_closeFlow->isQuitting(); };
    inputs.isReadOnly = [this] { return m_document->isReadOnly(); };
    inputs.appVersionText = [this] { return m_releaseCheck->versionText(); };
    inputs.currentBundle = [this] { return currentBundle(); };
    inputs.librarySaved = [this] { return m_history->whenLibrarySaved(); };
    inputs.fontScan = [this] { return m_fonts->scanEnded(); };
    inputs.commitImport = [this](data::WorkspaceBundle merged, backup::ImportChoice choice) {
        return commitImportedWorkspace(std::move(merged), std::move(choice));
    };
    inputs.importCommitted = [this] { followCommittedImport(); };
    inputs.showMessage = [this](QString text) { return showMessageDialog(std::move(text)); };
    return inputs;
}

data::WorkspaceBundle WorkspaceScreenState::currentBundle() const
{
    const RecipeBook& recipes = m_document->recipeBook();
    return backup::WorkspaceBackupService::currentWorkspaceBundle(m_document->library(), m_document->taskContactIds(),
                                                                  recipes.recipes(), recipes.lastUsedSettings());
}

QCoro::Task<void> WorkspaceScreenState::commitImportedWorkspace(data::WorkspaceBundle merged, backup::ImportChoice choice)
{
    const QPointer<WorkspaceScreenState> state = self();
    const engine::ResolvedBundleFonts resolved = engine::resolveBundleFonts(m_fonts->choices(), merged);
    const std::shared_ptr<platform::PreferencesStore> store = importStore();
    // Stored values the screen could not read are overwritten by the commit: they are kept first.
    if (m_document->isReadOnly() || !m_recipeController->isStoreReadable())
        data::keepStoredWorkspaceCopy(*store, m_services->preferencesFolder(), backup::backupFileTimestamp(m_services->now()));
    auto apply = [state, resolved, choice, store] {
        if (mounted(state))
            state->applyImportedWorkspace(resolved, choice, store);
    };
    QCoro::Task<void> commit = m_history->commitWorkspace(store, resolved.bundle, std::move(apply));
    co_await std::move(commit);
}

void WorkspaceScreenState::followCommittedImport()
{
    resetHistoryBaseline();
    recordAndSaveActivePreset();
    m_task->refreshContactEditor();
    onWorkspaceChanged();
}

void WorkspaceScreenState::applyImportedWorkspace(const engine::ResolvedBundleFonts& imported,
                                                  const backup::ImportChoice& choice,
                                                  std::shared_ptr<platform::PreferencesStore> store)
{
    const data::WorkspaceBundle& bundle = imported.bundle;
    rebuild(allWorkspaceConcerns(), [&] {
        m_task->replaceLibraryAndTask(bundle.library, bundle.taskRecipientIds);
        m_recipeController->takeImportedRecipes({bundle.lastSettings, bundle.presets}, imported.changedCount);
        if (choice.mode == backup::WorkspaceImportMode::replace || choice.importLastSettings) {
            applySettingsToScreen(bundle.lastSettings.value_or(data::defaultWatermarkSettings()));
            m_document->setOpenPassword(QString());
        }
        // The workspace is now the stored one, also when the start-up restore had failed.
        m_restore->takeStore(std::move(store));
        m_document->setReadOnly(false);
    });
}

std::shared_ptr<platform::PreferencesStore> WorkspaceScreenState::importStore() const
{
    std::shared_ptr<platform::PreferencesStore> store = m_restore->store();
    // After a failed start-up restore the screen holds no store: the replace that lifts the read-only state
    // opens it (one store per process, so it is the one the restore tried).
    if (!store && m_document->isReadOnly())
        store = m_services->openPreferences();
    if (!store)
        throw StateError(QStringLiteral("로컬 저장소가 준비되지 않았습니다."));
    return store;
}

} // namespace dorvalink::workspace

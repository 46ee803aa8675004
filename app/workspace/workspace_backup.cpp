// The top bar's backup entry, and what the backup flows take from the screen: the live workspace as a
// bundle, and the commit of an import with the screen's update.

#include "workspace/workspace_screen_state.h"

#include "backup/backup_file_names.h"
#include "common/errors.h"
#include "data/stored_workspace_copy.h"
#include "localization/korean_translation.h"
#include "workspace/control/font_controller.h"
#include "workspace/control/release_check_controller.h"

namespace dorvalink::workspace {

bool WorkspaceScreenState::canOpenBackupMenu() const
{
    const bool restored = isLibraryRestored && areRecipesRestored;
    return (restored || isWorkspaceReadOnly) && !m_exportController->isRunning();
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
    inputs.services = m_services;
    inputs.isAlive = [this] { return m_mounted; };
    inputs.isQuitting = [this] { return isQuitting; };
    inputs.isReadOnly = [this] { return isWorkspaceReadOnly; };
    inputs.appVersionText = [this] { return m_releaseCheck->versionText(); };
    inputs.currentBundle = [this] { return currentBundle(); };
    inputs.librarySaved = [this] { return pendingLibrarySave(); };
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
    return backup::WorkspaceBackupService::currentWorkspaceBundle(library, taskContactIds, savedRecipes, lastUsedSettings);
}

QCoro::Task<void> WorkspaceScreenState::commitImportedWorkspace(data::WorkspaceBundle merged, backup::ImportChoice choice)
{
    const QPointer<WorkspaceScreenState> state = self();
    const engine::ResolvedBundleFonts resolved = engine::resolveBundleFonts(m_fonts->choices(), merged);
    const std::shared_ptr<platform::PreferencesStore> store = importStore();
    // Stored values the screen could not read are overwritten by the commit: they are kept first.
    if (isWorkspaceReadOnly || !isRecipeStoreReadable)
        data::keepStoredWorkspaceCopy(*store, m_services.preferencesFolder(), backup::backupFileTimestamp(m_services.now()));
    auto apply = [state, resolved, choice, store] {
        if (mounted(state))
            state->applyImportedWorkspace(resolved, choice, store);
    };
    QCoro::Task<void> commit = m_saves.commitWorkspace(store, resolved.bundle, std::move(apply));
    co_await std::move(commit);
}

void WorkspaceScreenState::followCommittedImport()
{
    resetHistoryBaseline();
    recordAndSaveActivePreset();
    refreshContactEditor();
    onWorkspaceChanged();
}

void WorkspaceScreenState::applyImportedWorkspace(const engine::ResolvedBundleFonts& imported,
                                                  const backup::ImportChoice& choice,
                                                  std::shared_ptr<platform::PreferencesStore> store)
{
    const data::WorkspaceBundle& bundle = imported.bundle;
    rebuild(allWorkspaceConcerns(), [&] {
        library = bundle.library;
        taskContactIds = bundle.taskRecipientIds;
        savedRecipes = bundle.presets;
        lastUsedSettings = bundle.lastSettings;
        activeRecipeId.reset();
        isRecipeStoreReadable = true;
        recipeLoadNotice.reset();
        if (imported.changedCount > 0)
            recipeLoadNotice = shell::translateForState(
                QStringLiteral("이 기기에서 찾지 못한 글꼴 %1개를 시스템 기본 글꼴로 바꾸었습니다.").arg(imported.changedCount));
        if (choice.mode == backup::WorkspaceImportMode::replace || choice.importLastSettings) {
            applySettingsToScreen(bundle.lastSettings.value_or(data::defaultWatermarkSettings()));
            m_document.setOpenPassword(QString());
        }
        // Selections and edits that may name items the import replaced.
        selectedTaskIds.clear();
        isTaskMultiSelect = false;
        editingTaskContactId.reset();
        if (libraryTargetGroupId && !library.groups.contains(*libraryTargetGroupId))
            libraryTargetGroupId.reset();
        // The workspace is now the stored one, also when the start-up restore had failed.
        preferences = std::move(store);
        isLibraryRestored = true;
        areRecipesRestored = true;
        isWorkspaceReadOnly = false;
    });
}

std::shared_ptr<platform::PreferencesStore> WorkspaceScreenState::importStore() const
{
    std::shared_ptr<platform::PreferencesStore> store = preferences;
    // After a failed start-up restore the screen holds no store: the replace that lifts the read-only state
    // opens it (one store per process, so it is the one the restore tried).
    if (!store && isWorkspaceReadOnly)
        store = m_services.openPreferences();
    if (!store)
        throw StateError(QStringLiteral("로컬 저장소가 준비되지 않았습니다."));
    return store;
}

} // namespace dorvalink::workspace

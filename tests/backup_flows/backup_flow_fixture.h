#pragma once

// A started workspace screen for the backup flows: a stored library and recipe, scripted file dialogs, a
// fixed clock, a private folder beside the "preferences", and a backup service with a cheap key derivation.

#include "backup/workspace_backup_service.h"
#include "data/saved_presets.h"
#include "support/scripted_file_dialogs.h"
#include "support/temp_dir.h"
#include "workspace/workspace_fixture.h"

#include <QDateTime>

namespace dorvalink::test {

inline const QString kBackupPassword = QStringLiteral("correct horse battery");
// Local time of every file name the flows make.
inline const QDateTime kBackupClock(QDate(2026, 3, 4), QTime(9, 5, 2));

inline backup::WorkspaceBackupService fastBackupService()
{
    auto counter = std::make_shared<int>(0);
    return backup::WorkspaceBackupService(
        backup::BackupKdfParams{8192, 1, 1}, [counter] { return QStringLiteral("fresh-%1").arg(++*counter); },
        [](qsizetype count) { return QByteArray(count, 'r'); });
}

inline data::WatermarkPreset recipeOf(const QString& id, const QString& name, double fontSize)
{
    data::WatermarkPreset recipe{id, name, data::defaultWatermarkSettings()};
    recipe.settings.fontSize = fontSize;
    return recipe;
}

// Contacts a ("Alpha") and b ("Bravo"), group g holding a, task [b, a], recipe r1, last settings of size 55.
inline data::WorkspaceBundle storedWorkspace()
{
    data::WorkspaceBundle bundle;
    bundle.library = data::ContactLibrary({contactOf("a", "Alpha"), contactOf("b", "Bravo")},
                                          {data::ContactGroup("g", "Team", true, {"a"})});
    bundle.taskRecipientIds = {"b", "a"};
    bundle.presets = {recipeOf("r1", "Report", 30)};
    data::WatermarkSettings last = data::defaultWatermarkSettings();
    last.fontSize = 55;
    bundle.lastSettings = last;
    return bundle;
}

inline std::shared_ptr<platform::InMemoryPreferencesStore> storeHolding(const data::WorkspaceBundle& bundle)
{
    const QString presets = dumpJson(data::savedPresetsToJson(data::SavedPresets{bundle.lastSettings, bundle.presets}));
    return std::make_shared<platform::InMemoryPreferencesStore>(QMap<QString, platform::PreferenceValue>{
        {data::kContactLibraryKey, data::libraryStorageText(bundle.library, bundle.taskRecipientIds)},
        {data::kSamplesInitializedKey, true},
        {data::kPresetsKey, presets}});
}

// The backup file of `bundle` as the app writes it.
inline QByteArray backupFileOf(const data::WorkspaceBundle& bundle, const std::optional<QString>& password)
{
    return runTask(fastBackupService().encodeWorkspaceBackup(bundle, QStringLiteral("1.0.2+100"), password));
}

inline backup::OpenedBackup openBackupFile(const QString& path, const std::optional<QString>& password)
{
    return runTask(fastBackupService().openWorkspaceBackup(readWholeFile(path), password));
}

// Made before the state, which is handed them.
struct BackupFlowServices {
    std::shared_ptr<ScriptedFileDialogs> files = std::make_shared<ScriptedFileDialogs>();
    TempDir folder;
};

struct BackupFlowFixture : BackupFlowServices, WorkspaceFixture {
    explicit BackupFlowFixture(std::shared_ptr<platform::InMemoryPreferencesStore> preferences =
                                   storeHolding(storedWorkspace()),
                               std::function<void(workspace::WorkspaceServices&)> adjust = {})
        : WorkspaceFixture(std::move(preferences), {}, [this, adjust](workspace::WorkspaceServices& services) {
              services.fileDialogs = files;
              services.now = [] { return kBackupClock; };
              services.preferencesFolder = [this] { return folder.path(); };
              services.backupService = fastBackupService();
              if (adjust)
                  adjust(services);
          })
    {
    }

    // Runs the backup menu to its end.
    void runMenu() { runTask(state->backupFlows().runMenu()); }

    // The workspace of the screen as a backup would carry it.
    data::WorkspaceBundle screenBundle() const
    {
        const workspace::RecipeBook& recipes = state->document().recipeBook();
        return backup::WorkspaceBackupService::currentWorkspaceBundle(
            state->document().library(), state->document().taskContactIds(), recipes.recipes(), recipes.lastUsedSettings());
    }
};

} // namespace dorvalink::test

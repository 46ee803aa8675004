// The start-up restore of the stored workspace, the font scan and their meeting point.

#include "workspace/workspace_screen_state.h"

#include "common/errors.h"
#include "data/contact_library_storage.h"
#include "data/preset_store.h"
#include "data/workspace_preference_keys.h"
#include "data/workspace_preferences.h"
#include "data/workspace_store.h"
#include "engine/fonts/recipe_font_resolution.h"
#include "engine/fonts/system_font_scan.h"
#include "localization/korean_translation.h"
#include "localization/language_tags.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "platform/folder_picker.h"
#include "workspace/control/font_controller.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/control/source_pdf_controller.h"
#include "workspace/control/task_controller.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/control/workspace_restore_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/services/workspace_services.h"

#include <algorithm>

namespace dorvalink::workspace {

namespace {

// The stored choice wins, then the running locale controller, then Korean. A stored value is
// returned as it is, even if empty.
QString restoreLanguageTag(const platform::PreferencesStore& store)
{
    if (const std::optional<QString> stored = store.settingString(shell::kAppLocalePreferenceKey))
        return *stored;
    if (const shell::LocaleController* controller = shell::localeControllerOf())
        return shell::localeTag(controller->locale());
    return QStringLiteral("ko");
}

// The stored task without repeats (first place kept) and without ids the library does not hold.
QStringList restoredTaskIds(QStringList stored, const data::ContactLibrary& library)
{
    // With stored ids a, b, a, x and a library holding a and b, this step leaves a, b, x and the
    // filter below leaves a, b.
    stored.removeDuplicates();
    QSet<QString> known;
    for (const data::WatermarkContact& contact : library.contacts)
        known.insert(contact.id);
    stored.removeIf([&known](const QString& id) { return !known.contains(id); });
    return stored;
}

// The readable flag tells a failed read from a store that simply has no presets; notice is filled
// only on failure.
struct StoredRecipes {
    data::SavedPresets presets;
    std::optional<QString> activeId;
    bool readable = true;
    std::optional<QString> notice;
};

// Any exception becomes part of the result instead of leaving the function, so unreadable recipes
// do not stop the library and folders from being restored.
StoredRecipes readStoredRecipes(const std::shared_ptr<platform::PreferencesStore>& store,
                                const std::function<QString(const std::exception_ptr&)>& describe)
{
    StoredRecipes recipes;
    try {
        const data::PresetStore presetStore(store);
        recipes.presets = presetStore.readSavedPresets();
        recipes.activeId = presetStore.readActivePresetId();
    } catch (...) {
        // The presets may already be filled when reading the active id throws, so the half-read
        // result is thrown away whole.
        recipes = StoredRecipes{};
        recipes.readable = false;
        recipes.notice = shell::translateForState(QStringLiteral("저장된 레시피를 불러오지 못했습니다: ")
                                                  + describe(std::current_exception()));
    }
    return recipes;
}

} // namespace

// Runs independently of the stored workspace's restore, and either may finish first. The recipe's
// font path and family are those held when the scan starts.
QCoro::Task<void> WorkspaceScreenState::runFontScan()
{
    const QPointer<WorkspaceScreenState> state = self();
    const data::WatermarkSettings& recipe = m_document->recipe();
    QCoro::Task<QList<engine::SystemFontEntry>> scan =
        engine::scanSystemFonts(m_services->fontFolders, recipe.fontPath, recipe.fontFamily);
    const QList<engine::SystemFontEntry> fonts = co_await std::move(scan);
    // The screen may have gone away during the scan, so the guarded pointer is checked before any
    // member is touched.
    if (!mounted(state))
        co_return;
    rebuild(WorkspaceConcern::recipe, [&] { m_fonts->takeScanned(fonts); });
    reconcileRecipeFonts();
}

// An empty result covers both a host that returns no folder and one that throws; the caller then
// keeps the stored path.
QCoro::Task<std::optional<QString>> WorkspaceScreenState::restoreOutputDirectoryFromHost()
{
    const platform::FolderPicker picker(m_services->channels);
    try {
        QCoro::Task<std::optional<QString>> restoring = picker.restoreOutputDirectory();
        std::optional<QString> folder = co_await std::move(restoring);
        if (folder)
            co_return std::move(folder);
    } catch (...) {
        // The host could not re-open the folder: the stored path stays.
    }
    co_return std::nullopt;
}

// Everything is read into locals first and applied in one rebuild after the last co_await, so
// leaving the screen midway applies nothing. Each resume checks the guarded pointer before using
// members again.
QCoro::Task<void> WorkspaceScreenState::restoreWorkspaceOnStart()
{
    const QPointer<WorkspaceScreenState> state = self();
    try {
        const std::shared_ptr<platform::PreferencesStore> store = m_services->openPreferences();
        // Recovery must finish before the library is read, otherwise the text could come from a
        // half-completed import.
        QCoro::Task<bool> recovery = data::WorkspaceStore(store).recoverInterruptedImport();
        co_await std::move(recovery);
        if (!mounted(state))
            co_return;

        QCoro::Task<QString> loading = data::loadContactLibraryJson(store, restoreLanguageTag(*store));
        const QString libraryText = co_await std::move(loading);
        if (!mounted(state))
            co_return;

        const std::optional<QString> pdfDirectory = store->settingString(data::kLastPdfDirectoryKey);
        const std::optional<qint64> wheelColour = data::readLastColorWheelRgb(*store);
        std::optional<QString> outputFolder = store->settingString(data::kLastOutputDirectoryKey);
        // The host is asked only when a folder was stored. Its answer replaces the stored path,
        // since the reopened folder may be given differently.
        if (outputFolder) {
            QCoro::Task<std::optional<QString>> hostCall = restoreOutputDirectoryFromHost();
            const std::optional<QString> reopened = co_await std::move(hostCall);
            if (!mounted(state))
                co_return;
            if (reopened)
                outputFolder = reopened;
        }

        const data::StoredLibrary stored = data::decodeLibraryStorageText(libraryText);
        const StoredRecipes recipes =
            readStoredRecipes(store, [this](const std::exception_ptr& error) { return describeError(error); });
        // An active id that matches no preset leaves this empty, and the recipe controller then
        // receives no active id.
        std::optional<data::WatermarkPreset> active;
        for (const data::WatermarkPreset& preset : recipes.presets.presets) {
            if (recipes.activeId && preset.id == *recipes.activeId) {
                active = preset;
                break;
            }
        }

        rebuild(allWorkspaceConcerns(), [&] {
            // Accepts 0 to 16777215, so the narrowing to int cannot lose anything; -1 or 16777216
            // is ignored and the current colour stays.
            if (wheelColour && *wheelColour >= 0 && *wheelColour <= 0xFFFFFF)
                m_fonts->setLastColorWheelRgb(int(*wheelColour));
            m_sourcePdfs->setLastPdfDirectory(pdfDirectory);
            m_document->setOutputFolder(outputFolder);
            m_task->replaceLibraryAndTask(stored.library, restoredTaskIds(stored.taskContactIds, stored.library));
            m_recipeController->takeRestoredRecipes(recipes.presets,
                                                    active ? std::optional(active->id) : std::nullopt,
                                                    recipes.readable, recipes.notice);
            // The active preset comes before the last used settings. With neither, the recipe on
            // screen is left alone.
            if (active)
                applySettingsToScreen(active->settings);
            else if (recipes.presets.lastUsed)
                applySettingsToScreen(*recipes.presets.lastUsed);
            m_restore->takeStore(store);
        });
        m_task->refreshContactEditor();
        reconcileRecipeFonts();
        // The baseline is reset last so that it includes the restored task, the recipe and any
        // font replaced just above.
        resetHistoryBaseline();
    } catch (...) {
        // The exception is kept before the mounted check because its text is needed for the
        // message below.
        const std::exception_ptr error = std::current_exception();
        if (!mounted(state))
            co_return;
        // Nothing of the stored workspace is known: edits that would be saved now could overwrite it.
        m_document->setReadOnly(true);
        startDetached(showMessageDialog(
            shell::translateForState(QStringLiteral("워터마크를 불러오지 못했습니다: ") + describeError(error))));
    }
}

// Both the font scan and the restore call this when they finish. Whichever comes first returns at
// the check, as the other half is still outstanding, and the second resolves the fonts with both
// the choices and the recipes at hand.
void WorkspaceScreenState::reconcileRecipeFonts()
{
    if (!m_mounted || m_fonts->isScanPending() || !m_recipeController->areRecipesRestored())
        return;
    rebuild(WorkspaceConcern::recipe, [this] { m_recipeController->resolveMissingFonts(m_fonts->choices()); });
}

// The history panel is rebuilt after the reset so that it shows the new baseline.
void WorkspaceScreenState::resetHistoryBaseline()
{
    m_history->resetBaseline();
    rebuild(WorkspaceConcern::history);
}

} // namespace dorvalink::workspace

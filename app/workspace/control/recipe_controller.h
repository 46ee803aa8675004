#pragma once

// The recipe's side of the workspace: the changes of the screen's settings, and the saved recipes (whether
// they were restored and can be read, the notice about them, the saves running, the advanced settings band,
// and the operations on them: save as new, update, pick, apply, rename, delete, remember an export's
// settings). The values live in the document's
// `RecipeBook`; what the controller reads of the rest of the screen comes in as inputs, so tests build the
// real controller with scripted dialogs and an in-memory store.

#include "data/saved_presets.h"
#include "data/watermark_preset.h"
#include "data/watermark_settings.h"
#include "engine/fonts/system_font_entry.h"
#include "platform/preferences_store.h"
#include "workspace/models/text_field_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace dorvalink::workspace {

class WorkspaceDialogs;
class WorkspaceDocument;

// The recipe picker's value for no recipe.
inline constexpr auto kNoRecipeValue = "__none__";
// Recipe names hold at most this many code points.
inline constexpr int kMaxRecipeNameLength = 40;

// What a settings change touches besides the history: the stamp (the previews follow) or only the output's
// protection and the panel itself.
enum class RecipeSettingEffect { stamp, outputOnly };
using RecipeSettingChange = std::function<void(data::WatermarkSettings& recipe)>;

// A change of the stored recipes: the list to store, made from the recipes as stored when the save's turn
// comes (so saves queued one after another each see the one before).
using RecipeChange = std::function<data::SavedPresets(const data::SavedPresets& stored)>;

struct RecipeControllerInputs {
    std::shared_ptr<WorkspaceDialogs> dialogs;
    // The screen is still there: work that ends later applies nothing otherwise.
    std::function<bool()> isAlive;
    // False, after a message, while the workspace is read-only.
    std::function<bool()> ensureWritable;
    // The store the recipes are kept in; none before the restore.
    std::function<std::shared_ptr<platform::PreferencesStore>()> store;
    // Queues a recipe save behind the earlier ones: `build` makes the list when its turn comes, `onSaved`
    // takes it once written. Its failure passes on.
    std::function<QCoro::Task<void>(std::function<data::SavedPresets()> build,
                                    std::function<void(const data::SavedPresets&)> onSaved)>
        saveRecipes;
    // A modal message (a Korean source text); done when closed.
    std::function<QCoro::Task<void>(QString text)> showMessage;
    std::function<QString(const std::exception_ptr&)> describeError;
    std::function<void()> recordHistory;
    // Records history and queues the active recipe id's save.
    std::function<void()> saveActiveRecipe;
    // Puts a recipe's settings on the screen, its font adapted to this machine, without its password.
    std::function<void(const data::WatermarkPreset&)> showRecipe;
    // The stamp changed: the previews follow.
    std::function<void()> workspaceChanged;
};

class RecipeController : public QObject {
    Q_OBJECT

public:
    RecipeController(WorkspaceDocument& document, RecipeControllerInputs inputs, QObject* parent = nullptr);
    ~RecipeController() override;

    // The stored recipes were read at start or came with an import: saves may run.
    bool areRecipesRestored() const { return m_restored; }
    // False when the stored recipes could not be read: nothing is written over them.
    bool isStoreReadable() const { return m_storeReadable; }
    // What the recipes dialog tells about the stored recipes (unreadable, fonts replaced), if anything.
    const std::optional<QString>& loadNotice() const { return m_loadNotice; }
    bool isSaving() const { return m_savesRunning > 0; }
    bool isAdvancedSettingsOpen() const { return m_advancedSettingsOpen; }

    std::optional<data::WatermarkPreset> activeRecipe() const;
    // The active recipe's settings differ from the screen's.
    bool isActiveRecipeModified() const;
    // Whether another recipe than `exceptId` has this name, trimmed, ignoring letter case.
    bool isRecipeNameTaken(const QString& name, const std::optional<QString>& exceptId = std::nullopt) const;

    // The start-up restore's result: the stored recipes, the active id, whether they could be read and
    // the notice about them.
    void takeRestoredRecipes(const data::SavedPresets& stored, const std::optional<QString>& activeId, bool readable,
                             const std::optional<QString>& notice);
    // A committed import: its recipes, none active; a notice names the fonts it replaced.
    void takeImportedRecipes(const data::SavedPresets& imported, int replacedFontCount);
    // Once the fonts of this machine are known: missing fonts of the recipes become the system default
    // (not written back), and the screen's recipe follows when it was the active or last-used one.
    void resolveMissingFonts(const QList<engine::SystemFontEntry>& fonts);

    // Stores a change of the recipes behind the earlier recipe saves. On success the stored list and
    // last-used settings become the document's before the next save starts. False when nothing was
    // stored (not restored, no store, unreadable stored recipes or a failed write, each with its message).
    QCoro::Task<bool> persistRecipes(RecipeChange change);
    // Asks a name and saves the screen's settings as a new, active recipe.
    QCoro::Task<bool> saveAsNewRecipe();
    // Saves the screen's settings into the active recipe; false without one or when not stored.
    QCoro::Task<bool> updateActiveRecipe();
    // The picker's choice: a recipe id applies that recipe; kNoRecipeValue or none keeps the settings and
    // clears the active recipe.
    void selectRecipeFromPicker(const std::optional<QString>& value);
    // Puts the recipe's settings on the screen (its font adapted to this machine) and makes it active.
    void applyRecipe(const data::WatermarkPreset& recipe);
    // Asks for a new name; false when unchanged, refused or not stored.
    QCoro::Task<bool> renameRecipe(data::WatermarkPreset recipe);
    // Asks for confirmation; the screen's settings stay.
    QCoro::Task<bool> deleteRecipe(data::WatermarkPreset recipe);
    // Stores the settings of an export run that saved a PDF as the last-used settings.
    QCoro::Task<void> rememberExportSettings(data::WatermarkSettings settings);
    // Opens or closes the recipe panel's advanced band (a view flag, not part of the recipe).
    void toggleAdvancedSettings();

    // Runs `change` on the screen's recipe and records history; a stamp change tells the previews.
    void updateRecipeSetting(const RecipeSettingChange& change, RecipeSettingEffect effect = RecipeSettingEffect::stamp);
    // Protection and the open-password switch; switching either off empties the open password.
    void setProtectPdf(bool protect);
    void setRequireOpenPassword(bool require);
    // The protection summary under the panel, in the UI language.
    QString securitySummaryText() const;
    // The open password's field: its text and the document's open password follow each other.
    TextFieldModel& openPasswordField() { return m_openPasswordField; }
    const TextFieldModel& openPasswordField() const { return m_openPasswordField; }

Q_SIGNALS:
    // Restored, readable or the notice changed.
    void storeStateChanged();
    void savingChanged();
    void advancedSettingsToggled();
    // A settings change ran on the screen's recipe (also when it left the values as they were).
    void recipeEdited();

private:
    bool isAlive() const;
    void bindOpenPasswordField();
    void changeRecipe(const RecipeSettingChange& change, RecipeSettingEffect effect, bool emptiesOpenPassword);
    void setLoadNotice(const std::optional<QString>& notice);
    QCoro::Task<bool> persistRecipeEdit(QString id, std::function<void(data::WatermarkPreset&)> edit);
    // The message that refuses a recipe name, or none when the name may be used.
    std::optional<QString> recipeNameProblem(const QString& name, const std::optional<QString>& exceptId) const;

    WorkspaceDocument& m_document;
    RecipeControllerInputs m_inputs;
    bool m_restored = false;
    bool m_storeReadable = true;
    std::optional<QString> m_loadNotice;
    int m_savesRunning = 0;
    bool m_advancedSettingsOpen = false;
    TextFieldModel m_openPasswordField;
};

} // namespace dorvalink::workspace

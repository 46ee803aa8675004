// The saved recipes: restoring and saving them, applying, naming and deleting them, and the active recipe
// compared with the screen's settings.

#include "workspace/control/recipe_controller.h"

#include "common/text.h"
#include "common/uuid.h"
#include "engine/fonts/recipe_font_resolution.h"
#include "localization/korean_translation.h"
#include "workspace/document/workspace_document.h"
#include "workspace/services/workspace_dialogs.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace dorvalink::workspace {

namespace {

// The pointer is tested first: callers pass a member of the controller itself as `isAlive`, and
// the short circuit leaves it uncalled once the controller is gone.
bool alive(const QPointer<RecipeController>& controller, const std::function<bool()>& isAlive)
{
    return controller && isAlive();
}

} // namespace

RecipeController::RecipeController(WorkspaceDocument& document, RecipeControllerInputs inputs, QObject* parent)
    : QObject(parent), m_document(document), m_inputs(std::move(inputs))
{
    bindOpenPasswordField();
}

// Ties the password field and the document together in both directions. The two lambdas belong to
// connections that end with the field, which is a member of this controller.
void RecipeController::bindOpenPasswordField()
{
    connect(&m_openPasswordField, &TextFieldModel::changed, &m_document,
            [this] { m_document.setOpenPassword(m_openPasswordField.text()); });
    connect(&m_document, &WorkspaceDocument::openPasswordChanged, &m_openPasswordField,
            [this](const QString& password) {
                // Breaks the echo: text typed into the field goes to the document, and a signal
                // coming back with the same text does not set the field again.
                if (m_openPasswordField.text() != password)
                    m_openPasswordField.setText(password);
            });
}

RecipeController::~RecipeController() = default;

bool RecipeController::isAlive() const
{
    return m_inputs.isAlive();
}

std::optional<data::WatermarkPreset> RecipeController::activeRecipe() const
{
    return m_document.recipeBook().activeRecipe();
}

bool RecipeController::isActiveRecipeModified() const
{
    const std::optional<data::WatermarkPreset> active = activeRecipe();
    // Without an active recipe there is nothing to differ from, so the answer is false.
    return active && !data::watermarkSettingsEquals(active->settings, m_document.recipe());
}

bool RecipeController::isRecipeNameTaken(const QString& name, const std::optional<QString>& exceptId) const
{
    // Upper and lower case count as the same, and so do outer spaces in the asked name: " Draft "
    // is taken if "draft" exists. Stored names are not trimmed here, as saving and renaming trim
    // them beforehand.
    const QString wanted = trimText(name).toLower();
    const QList<data::WatermarkPreset>& recipes = m_document.recipeBook().recipes();
    return std::any_of(recipes.cbegin(), recipes.cend(), [&](const data::WatermarkPreset& preset) {
        // A recipe being renamed is left out by its id, so its own present name does not block it.
        return (!exceptId || preset.id != *exceptId) && preset.name.toLower() == wanted;
    });
}

std::optional<QString> RecipeController::recipeNameProblem(const QString& name,
                                                           const std::optional<QString>& exceptId) const
{
    // Length comes first, so a name that is both too long and taken gets the length message.
    if (codePointLength(name) > kMaxRecipeNameLength)
        return QStringLiteral("레시피 이름은 40자 이하로 입력해주세요.");
    if (isRecipeNameTaken(name, exceptId))
        return QStringLiteral("같은 이름의 레시피가 이미 있습니다.");
    return std::nullopt;
}

void RecipeController::setLoadNotice(const std::optional<QString>& notice)
{
    if (notice == m_loadNotice)
        return;
    m_loadNotice = notice;
    Q_EMIT storeStateChanged();
}

// Takes over what was read from the store. The fields are set directly and announced by a single
// signal at the end, so listeners never see the restored flag without its notice. With `readable`
// false, `persistRecipes` refuses to write from then on.
void RecipeController::takeRestoredRecipes(const data::SavedPresets& stored, const std::optional<QString>& activeId,
                                           bool readable, const std::optional<QString>& notice)
{
    RecipeBook& book = m_document.recipeBook();
    book.setSavedPresets(stored);
    book.setActiveRecipeId(activeId);
    m_restored = true;
    m_storeReadable = readable;
    m_loadNotice = notice;
    Q_EMIT storeStateChanged();
}

void RecipeController::takeImportedRecipes(const data::SavedPresets& imported, int replacedFontCount)
{
    RecipeBook& book = m_document.recipeBook();
    book.setSavedPresets(imported);
    // No imported recipe becomes active, and the id held before is dropped with the list it
    // belonged to.
    book.setActiveRecipeId(std::nullopt);
    m_restored = true;
    // The imported list replaces the one that could not be read, so saves that `persistRecipes`
    // refused are possible again.
    m_storeReadable = true;
    m_loadNotice.reset();
    if (replacedFontCount > 0)
        m_loadNotice = shell::translateForState(
            QStringLiteral("이 기기에서 찾지 못한 글꼴 %1개를 시스템 기본 글꼴로 바꾸었습니다.").arg(replacedFontCount));
    Q_EMIT storeStateChanged();
}

// Swaps fonts missing on this device in the saved recipes and lets the screen follow, provided it
// was showing one of them unchanged. Settings that match neither the active recipe nor the last
// used ones are the user's own edits and stay as they are.
void RecipeController::resolveMissingFonts(const QList<engine::SystemFontEntry>& fonts)
{
    RecipeBook& book = m_document.recipeBook();
    const data::WatermarkSettings current = m_document.recipe();
    const std::optional<data::WatermarkPreset> active = activeRecipe();
    // Both comparisons are made before the fonts are swapped. Afterwards a recipe with a replaced
    // font would no longer equal the screen, and an untouched recipe would look modified.
    const bool matchedActive = active && data::watermarkSettingsEquals(active->settings, current);
    const std::optional<data::WatermarkSettings> lastUsed = book.lastUsedSettings();
    const bool matchedLast = lastUsed && data::watermarkSettingsEquals(*lastUsed, current);

    const engine::ResolvedPresetFonts resolved = engine::resolvePresetFonts(fonts, book.savedPresets());
    book.setSavedPresets(resolved.presets);
    if (matchedActive) {
        // Read again, because `active` still holds the settings from before the swap. The active
        // recipe goes before the last used settings when both matched.
        if (const std::optional<data::WatermarkPreset> resolvedActive = activeRecipe())
            m_document.setRecipe(resolvedActive->settings);
    } else if (matchedLast && book.lastUsedSettings()) {
        m_document.setRecipe(*book.lastUsedSettings());
    }
    if (resolved.changedCount > 0)
        setLoadNotice(QStringLiteral("이 기기에서 찾지 못한 글꼴 %1개를 시스템 기본 글꼴로 바꾸었습니다.")
                          .arg(resolved.changedCount));
}

// The path every recipe save here takes. It passes the gates, hands `saveRecipes` a function that
// builds the new list and another that takes over the stored one, and shows a message if the save
// fails. The result is true only if the save succeeded and the screen is still there, so callers
// do their follow-up work on true alone.
QCoro::Task<bool> RecipeController::persistRecipes(RecipeChange change)
{
    const QPointer<RecipeController> self(this);
    const std::shared_ptr<platform::PreferencesStore> store = m_inputs.store();
    // Before the restore the book does not yet hold the stored recipes, and a save would write a
    // list without them.
    if (!m_inputs.ensureWritable() || !m_restored || !store)
        co_return false;
    // Data that could not be read is left in place: writing now would replace it with a list that
    // lacks its recipes.
    if (!m_storeReadable) {
        QCoro::Task<void> shown = m_inputs.showMessage(
            shell::translateForState(QStringLiteral("기존 레시피 저장 데이터가 손상되어 새 값으로 덮어쓰지 않았습니다.")));
        co_await std::move(shown);
        co_return false;
    }

    // A counter and not a flag, since saves may overlap: with two running, the first to end brings
    // it from 2 to 1 and saving still shows.
    ++m_savesRunning;
    Q_EMIT savingChanged();

    // The list is built when this save's turn comes, from the recipes as the saves before it stored them.
    // Should the screen be gone by then, the recipes it showed when the save was asked for stand in.
    const data::SavedPresets asShownNow = m_document.recipeBook().savedPresets();
    auto build = [self, change, asShownNow] {
        return change(self ? self->m_document.recipeBook().savedPresets() : asShownNow);
    };
    // The book changes only once the list is stored, so a failed save leaves the shown recipes as
    // they were. It takes the list that was written, which may include changes from saves queued
    // earlier.
    auto onSaved = [self](const data::SavedPresets& stored) {
        if (!self || !self->isAlive())
            return;
        self->m_document.recipeBook().setSavedPresets(stored);
        self->setLoadNotice(std::nullopt);
    };

    // The error is carried out of the handler because C++ allows no `co_await` inside a `catch`
    // block, and the message below is awaited.
    std::exception_ptr failure;
    try {
        QCoro::Task<void> save = m_inputs.saveRecipes(std::move(build), std::move(onSaved));
        co_await std::move(save);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure) {
        // The save still counts as running while the message is awaited; the controller may go in
        // that time, hence the second check of `self`.
        QCoro::Task<void> shown = m_inputs.showMessage(
            shell::translateForState(QStringLiteral("레시피 저장 실패: ") + m_inputs.describeError(failure)));
        co_await std::move(shown);
        if (!self)
            co_return false;
    }
    --m_savesRunning;
    Q_EMIT savingChanged();
    co_return !failure && isAlive();
}

// Overwrites the active recipe with the screen's settings. They are copied at the call, so edits
// made while the save waits its turn are not part of it.
QCoro::Task<bool> RecipeController::updateActiveRecipe()
{
    const std::optional<data::WatermarkPreset> active = activeRecipe();
    if (!active || !m_inputs.ensureWritable())
        co_return false;
    QCoro::Task<bool> persist = persistRecipeEdit(
        active->id, [settings = m_document.recipe()](data::WatermarkPreset& preset) { preset.settings = settings; });
    co_return co_await std::move(persist);
}

// Saves a change to one recipe, found by its id in the list as it stands when the save's turn
// comes. If an earlier save has removed that recipe, `edit` is not called and the list is written
// unchanged.
QCoro::Task<bool> RecipeController::persistRecipeEdit(QString id, std::function<void(data::WatermarkPreset&)> edit)
{
    const QPointer<RecipeController> self(this);
    QCoro::Task<bool> persist = persistRecipes([id, edit](const data::SavedPresets& stored) {
        data::SavedPresets updated = stored;
        for (data::WatermarkPreset& preset : updated.presets) {
            if (preset.id == id)
                edit(preset);
        }
        return updated;
    });
    const bool saved = co_await std::move(persist);
    if (!saved || !alive(self, m_inputs.isAlive))
        co_return false;
    // Recorded after the save, so a refused or failed one adds no history step.
    m_inputs.recordHistory();
    co_return true;
}

void RecipeController::selectRecipeFromPicker(const std::optional<QString>& value)
{
    // A real id is applied, and an id the book does not know changes nothing. No value and
    // `kNoRecipeValue` both fall through to clearing the active recipe, which leaves the screen's
    // settings alone and so needs no `workspaceChanged`.
    if (value && *value != QLatin1String(kNoRecipeValue)) {
        if (const std::optional<data::WatermarkPreset> recipe = m_document.recipeBook().recipeWithId(*value))
            applyRecipe(*recipe);
        return;
    }
    if (!m_inputs.ensureWritable())
        return;
    m_document.recipeBook().setActiveRecipeId(std::nullopt);
    m_inputs.saveActiveRecipe();
}

void RecipeController::applyRecipe(const data::WatermarkPreset& recipe)
{
    if (!m_inputs.ensureWritable())
        return;
    m_inputs.showRecipe(recipe);
    // Set before `saveActiveRecipe`, which is given no id and has to find the new one in place.
    m_document.recipeBook().setActiveRecipeId(recipe.id);
    m_inputs.saveActiveRecipe();
    m_inputs.workspaceChanged();
}

// Asks for a name, checks it, stores the screen's settings under it and makes the new recipe
// active. It gives up with false at each step that fails: no answer, a name with a problem, a
// failed save.
QCoro::Task<bool> RecipeController::saveAsNewRecipe()
{
    const QPointer<RecipeController> self(this);
    if (!m_inputs.ensureWritable() || !m_inputs.dialogs)
        co_return false;
    // The local copy keeps the dialogs alive during the wait, even if the controller goes.
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_inputs.dialogs;
    QCoro::Task<std::optional<QString>> asking =
        dialogs->promptName(shell::translateForState(QStringLiteral("새 레시피 이름")), QString());
    const std::optional<QString> answer = co_await std::move(asking);
    if (!answer || !alive(self, m_inputs.isAlive))
        co_return false;
    const QString name = trimText(*answer);
    if (const std::optional<QString> problem = recipeNameProblem(name, std::nullopt)) {
        QCoro::Task<void> shown = m_inputs.showMessage(*problem);
        co_await std::move(shown);
        co_return false;
    }

    // The settings are those on screen after the name was given. The id is made here and not
    // inside the change, so the stored recipe and the active id set below are the same.
    const data::WatermarkPreset created{newUuidV4(), name, m_document.recipe()};
    QCoro::Task<bool> persist = persistRecipes([created](const data::SavedPresets& stored) {
        data::SavedPresets updated = stored;
        updated.presets.append(created);
        return updated;
    });
    const bool saved = co_await std::move(persist);
    if (!saved || !alive(self, m_inputs.isAlive))
        co_return false;
    // Done after the save, when the book already holds the new recipe. If the save fails, the
    // recipe active before stays active.
    m_document.recipeBook().setActiveRecipeId(created.id);
    m_inputs.saveActiveRecipe();
    co_return true;
}

// Asks for the new name and stores it through `persistRecipeEdit`. The recipe is taken by value
// because the caller's copy may be gone by the time the dialog answers.
QCoro::Task<bool> RecipeController::renameRecipe(data::WatermarkPreset recipe)
{
    const QPointer<RecipeController> self(this);
    if (!m_inputs.ensureWritable() || !m_inputs.dialogs)
        co_return false;
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_inputs.dialogs;
    QCoro::Task<std::optional<QString>> asking =
        dialogs->promptName(shell::translateForState(QStringLiteral("레시피 이름 변경")), recipe.name);
    const std::optional<QString> answer = co_await std::move(asking);
    if (!answer || !alive(self, m_inputs.isAlive))
        co_return false;
    const QString name = trimText(*answer);
    // An unchanged name ends here without a save or a message. The comparison is exact, so "draft"
    // to "Draft" goes on, and passing the recipe's own id to the name check lets it through.
    if (name == recipe.name)
        co_return false;
    if (const std::optional<QString> problem = recipeNameProblem(name, recipe.id)) {
        QCoro::Task<void> shown = m_inputs.showMessage(*problem);
        co_await std::move(shown);
        co_return false;
    }

    QCoro::Task<bool> persist = persistRecipeEdit(recipe.id, [name](data::WatermarkPreset& preset) { preset.name = name; });
    co_return co_await std::move(persist);
}

// Asks first, then removes the recipe and, if it was active, clears the active id. The recipe
// comes by value, as the task may outlast the caller's copy.
QCoro::Task<bool> RecipeController::deleteRecipe(data::WatermarkPreset recipe)
{
    const QPointer<RecipeController> self(this);
    if (!m_inputs.ensureWritable() || !m_inputs.dialogs)
        co_return false;
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_inputs.dialogs;
    QCoro::Task<bool> asking = dialogs->confirm(
        shell::translateForState(QStringLiteral("레시피 삭제")),
        shell::translateForState(recipe.name + QStringLiteral(" 레시피를 삭제할까요? 현재 화면의 설정값은 유지됩니다.")));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !alive(self, m_inputs.isAlive))
        co_return false;

    const QString id = recipe.id;
    QCoro::Task<bool> persist = persistRecipes([id](const data::SavedPresets& stored) {
        data::SavedPresets updated = stored;
        // Works by id on the list current at this save's turn, so recipes added by earlier saves
        // survive and an id already gone changes nothing.
        updated.presets.removeIf([&](const data::WatermarkPreset& preset) { return preset.id == id; });
        return updated;
    });
    const bool saved = co_await std::move(persist);
    if (!saved || !alive(self, m_inputs.isAlive))
        co_return false;
    // The screen's settings stay as they are.
    if (m_document.recipeBook().activeRecipeId() == id)
        m_document.recipeBook().setActiveRecipeId(std::nullopt);
    // Comes after the id was cleared. If the user chose another recipe during the save, the
    // comparison above has left that choice in place.
    m_inputs.saveActiveRecipe();
    co_return true;
}

// Stores the settings of an export as the last used ones and leaves the recipe list itself alone.
// Callers get no result; a failed save has been reported by `persistRecipes`.
QCoro::Task<void> RecipeController::rememberExportSettings(data::WatermarkSettings settings)
{
    const QPointer<RecipeController> self(this);
    // Nothing can be stored while the workspace is read-only; the run says nothing about it.
    if (m_document.isReadOnly())
        co_return;
    QCoro::Task<bool> persist = persistRecipes([settings](const data::SavedPresets& stored) {
        data::SavedPresets updated = stored;
        updated.lastUsed = settings;
        return updated;
    });
    const bool saved = co_await std::move(persist);
    if (saved && alive(self, m_inputs.isAlive))
        m_document.recipeBook().setLastUsedSettings(settings);
}

// Whether the advanced settings are open is part of what a history step covers, so the flag is
// turned before the step is recorded.
void RecipeController::toggleAdvancedSettings()
{
    m_advancedSettingsOpen = !m_advancedSettingsOpen;
    Q_EMIT advancedSettingsToggled();
    m_inputs.recordHistory();
}

void RecipeController::updateRecipeSetting(const RecipeSettingChange& change, RecipeSettingEffect effect)
{
    changeRecipe(change, effect, false);
}

// Switching the protection off also empties the open password, so none lingers behind a disabled
// option; switching it on leaves the password as it is.
void RecipeController::setProtectPdf(bool protect)
{
    changeRecipe([protect](data::WatermarkSettings& recipe) { recipe.protectPdf = protect; },
                 RecipeSettingEffect::outputOnly, !protect);
}

// Follows the same rule as the protection: requiring no password any more empties the one entered.
void RecipeController::setRequireOpenPassword(bool require)
{
    changeRecipe([require](data::WatermarkSettings& recipe) { recipe.requireOpenPassword = require; },
                 RecipeSettingEffect::outputOnly, !require);
}

// The way every single setting is edited. The change is made on a copy, which then replaces the
// document's recipe whole.
void RecipeController::changeRecipe(const RecipeSettingChange& change, RecipeSettingEffect effect,
                                    bool emptiesOpenPassword)
{
    data::WatermarkSettings recipe = m_document.recipe();
    change(recipe);
    m_document.setRecipe(recipe);
    // Emptied before the history step is recorded, so the step sees the setting and the password
    // together, not one without the other.
    if (emptiesOpenPassword)
        m_document.setOpenPassword(QString());
    Q_EMIT recipeEdited();
    m_inputs.recordHistory();
    // Only a change to the stamp itself goes on to `workspaceChanged`; one that affects just the
    // output file leaves the previews alone.
    if (effect == RecipeSettingEffect::stamp)
        m_inputs.workspaceChanged();
}

QString RecipeController::securitySummaryText() const
{
    const auto tr = [](const char16_t* korean) { return shell::translateForState(QString::fromUtf16(korean)); };
    const data::WatermarkSettings& recipe = m_document.recipe();
    // With protection off the other flags have no effect, so they are not read and a fixed text is
    // returned.
    if (!recipe.protectPdf)
        return tr(u"결과 · 암호 없이 열림\n사용 제한 없음");
    // Gives three lines: opening, then copying and printing joined by a dot, then editing. With no
    // open password, copying allowed, and printing and editing not, they read "암호 없이 열림", "복사 가능 ·
    // 인쇄 제한" and "문서 변경 제한".
    return QStringList{
        recipe.requireOpenPassword ? tr(u"열 때 암호 필요") : tr(u"암호 없이 열림"),
        (recipe.allowCopying ? tr(u"복사 가능") : tr(u"복사 제한")) + QStringLiteral(" · ")
            + (recipe.allowPrinting ? tr(u"인쇄 가능") : tr(u"인쇄 제한")),
        recipe.allowEditing ? tr(u"문서 변경 가능") : tr(u"문서 변경 제한"),
    }.join(QLatin1Char('\n'));
}

} // namespace dorvalink::workspace

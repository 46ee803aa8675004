// The saved recipes: saving, applying, naming and deleting them, and the active recipe compared with the
// screen's settings.

#include "workspace/workspace_screen_state.h"

#include "common/text.h"
#include "common/uuid.h"
#include "engine/fonts/recipe_font_resolution.h"
#include "localization/korean_translation.h"
#include "workspace/control/font_controller.h"

#include <algorithm>

namespace dorvalink::workspace {

std::optional<data::WatermarkPreset> WorkspaceScreenState::activeRecipe() const
{
    if (!activeRecipeId)
        return std::nullopt;
    for (const data::WatermarkPreset& preset : savedRecipes) {
        if (preset.id == *activeRecipeId)
            return preset;
    }
    return std::nullopt;
}

bool WorkspaceScreenState::isActiveRecipeModified() const
{
    const std::optional<data::WatermarkPreset> active = activeRecipe();
    return active && !data::watermarkSettingsEquals(active->settings, m_document.recipe());
}

QCoro::Task<bool> WorkspaceScreenState::persistRecipes(RecipeChange change)
{
    const QPointer<WorkspaceScreenState> state = self();
    if (!ensureWritable() || !areRecipesRestored || !preferences)
        co_return false;
    if (!isRecipeStoreReadable) {
        QCoro::Task<void> shown = showMessageDialog(
            shell::translateForState(QStringLiteral("기존 레시피 저장 데이터가 손상되어 새 값으로 덮어쓰지 않았습니다.")));
        co_await std::move(shown);
        co_return false;
    }

    ++m_recipeSavesRunning;
    rebuild(WorkspaceConcern::recipe | WorkspaceConcern::history, [this] { isSavingRecipes = true; });

    // The list is built when this save's turn comes, from the recipes as the saves before it stored them.
    // Should the screen be gone by then, the recipes it showed when the save was asked for stand in.
    const data::SavedPresets asShownNow{lastUsedSettings, savedRecipes};
    auto build = [state, change, asShownNow] {
        return change(state ? data::SavedPresets{state->lastUsedSettings, state->savedRecipes} : asShownNow);
    };
    auto onSaved = [state](const data::SavedPresets& stored) {
        if (!mounted(state))
            return;
        state->rebuild(WorkspaceConcern::recipe, [&] {
            state->savedRecipes = stored.presets;
            state->lastUsedSettings = stored.lastUsed;
            state->recipeLoadNotice.reset();
        });
    };

    std::exception_ptr failure;
    try {
        QCoro::Task<void> save = m_saves.saveRecipes(preferences, std::move(build), std::move(onSaved));
        co_await std::move(save);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!state)
        co_return false;
    if (failure) {
        QCoro::Task<void> shown = showMessageDialog(
            shell::translateForState(QStringLiteral("레시피 저장 실패: ") + describeError(failure)));
        co_await std::move(shown);
        if (!state)
            co_return false;
    }
    --m_recipeSavesRunning;
    rebuild(WorkspaceConcern::recipe | WorkspaceConcern::history,
            [this] { isSavingRecipes = m_recipeSavesRunning > 0; });
    co_return !failure && m_mounted;
}

QCoro::Task<bool> WorkspaceScreenState::updateActiveRecipe()
{
    if (!activeRecipe() || !ensureWritable())
        co_return false;
    QCoro::Task<bool> persist = persistRecipeEdit(
        *activeRecipeId, [settings = m_document.recipe()](data::WatermarkPreset& preset) { preset.settings = settings; });
    co_return co_await std::move(persist);
}

QCoro::Task<bool> WorkspaceScreenState::persistRecipeEdit(QString id, std::function<void(data::WatermarkPreset&)> edit)
{
    const QPointer<WorkspaceScreenState> state = self();
    QCoro::Task<bool> persist = persistRecipes([id, edit](const data::SavedPresets& stored) {
        data::SavedPresets updated = stored;
        for (data::WatermarkPreset& preset : updated.presets) {
            if (preset.id == id)
                edit(preset);
        }
        return updated;
    });
    const bool saved = co_await std::move(persist);
    if (!saved || !mounted(state))
        co_return false;
    recordHistorySnapshot();
    co_return true;
}

namespace {

// The message that refuses a recipe name, or none when the name may be used.
std::optional<QString> recipeNameProblem(const WorkspaceScreenState& state, const QString& name,
                                         const std::optional<QString>& exceptId)
{
    if (codePointLength(name) > kMaxRecipeNameLength)
        return QStringLiteral("레시피 이름은 40자 이하로 입력해주세요.");
    if (state.isRecipeNameTaken(name, exceptId))
        return QStringLiteral("같은 이름의 레시피가 이미 있습니다.");
    return std::nullopt;
}

} // namespace

bool WorkspaceScreenState::isRecipeNameTaken(const QString& name, const std::optional<QString>& exceptId) const
{
    const QString wanted = trimText(name).toLower();
    return std::any_of(savedRecipes.cbegin(), savedRecipes.cend(), [&](const data::WatermarkPreset& preset) {
        return (!exceptId || preset.id != *exceptId) && preset.name.toLower() == wanted;
    });
}

void WorkspaceScreenState::selectRecipeFromPicker(const std::optional<QString>& value)
{
    if (value && *value != QLatin1String(kNoRecipeValue)) {
        for (const data::WatermarkPreset& preset : savedRecipes) {
            if (preset.id == *value) {
                applyRecipe(data::WatermarkPreset(preset));
                return;
            }
        }
        return;
    }
    if (!ensureWritable())
        return;
    rebuild(WorkspaceConcern::recipe, [this] { activeRecipeId.reset(); });
    recordAndSaveActivePreset();
}

void WorkspaceScreenState::applyRecipe(const data::WatermarkPreset& recipe)
{
    if (!ensureWritable())
        return;
    const engine::ResolvedRecipeFont resolved = engine::resolveRecipeFont(m_fonts->choices(), recipe.settings);
    std::optional<QString> notice;
    if (resolved.changed) {
        notice = QStringLiteral("이 기기에서 ") + recipe.settings.fontFamily
                 + QStringLiteral(" 글꼴을 찾지 못해 시스템 기본 글꼴을 사용합니다.");
    }
    rebuild(WorkspaceConcern::recipe, [&] {
        const std::optional<QString>& file = resolved.settings.fontPath;
        if (!resolved.changed && file)
            m_fonts->addChoice({resolved.settings.fontFamily, *file});
        applySettingsToScreen(resolved.settings);
        activeRecipeId = recipe.id;
        m_fonts->setFallbackNotice(notice);
        // A recipe never carries a password.
        m_document.setOpenPassword(QString());
    });
    recordAndSaveActivePreset();
    onWorkspaceChanged();
}

QCoro::Task<bool> WorkspaceScreenState::saveAsNewRecipe()
{
    const QPointer<WorkspaceScreenState> state = self();
    if (!ensureWritable() || !m_services.dialogs)
        co_return false;
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_services.dialogs;
    QCoro::Task<std::optional<QString>> asking =
        dialogs->promptName(shell::translateForState(QStringLiteral("새 레시피 이름")), QString());
    const std::optional<QString> answer = co_await std::move(asking);
    if (!answer || !mounted(state))
        co_return false;
    const QString name = trimText(*answer);
    if (const std::optional<QString> problem = recipeNameProblem(*this, name, std::nullopt)) {
        QCoro::Task<void> shown = showMessageDialog(*problem);
        co_await std::move(shown);
        co_return false;
    }

    const data::WatermarkPreset created{newUuidV4(), name, m_document.recipe()};
    QCoro::Task<bool> persist = persistRecipes([created](const data::SavedPresets& stored) {
        data::SavedPresets updated = stored;
        updated.presets.append(created);
        return updated;
    });
    const bool saved = co_await std::move(persist);
    if (!saved || !mounted(state))
        co_return false;
    rebuild(WorkspaceConcern::recipe, [&] { activeRecipeId = created.id; });
    recordAndSaveActivePreset();
    co_return true;
}

QCoro::Task<bool> WorkspaceScreenState::renameRecipe(data::WatermarkPreset recipe)
{
    const QPointer<WorkspaceScreenState> state = self();
    if (!ensureWritable() || !m_services.dialogs)
        co_return false;
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_services.dialogs;
    QCoro::Task<std::optional<QString>> asking =
        dialogs->promptName(shell::translateForState(QStringLiteral("레시피 이름 변경")), recipe.name);
    const std::optional<QString> answer = co_await std::move(asking);
    if (!answer || !mounted(state))
        co_return false;
    const QString name = trimText(*answer);
    if (name == recipe.name)
        co_return false;
    if (const std::optional<QString> problem = recipeNameProblem(*this, name, recipe.id)) {
        QCoro::Task<void> shown = showMessageDialog(*problem);
        co_await std::move(shown);
        co_return false;
    }

    QCoro::Task<bool> persist = persistRecipeEdit(recipe.id, [name](data::WatermarkPreset& preset) { preset.name = name; });
    co_return co_await std::move(persist);
}

QCoro::Task<bool> WorkspaceScreenState::deleteRecipe(data::WatermarkPreset recipe)
{
    const QPointer<WorkspaceScreenState> state = self();
    if (!ensureWritable() || !m_services.dialogs)
        co_return false;
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_services.dialogs;
    QCoro::Task<bool> asking = dialogs->confirm(
        shell::translateForState(QStringLiteral("레시피 삭제")),
        shell::translateForState(recipe.name + QStringLiteral(" 레시피를 삭제할까요? 현재 화면의 설정값은 유지됩니다.")));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !mounted(state))
        co_return false;

    const QString id = recipe.id;
    QCoro::Task<bool> persist = persistRecipes([id](const data::SavedPresets& stored) {
        data::SavedPresets updated = stored;
        updated.presets.removeIf([&](const data::WatermarkPreset& preset) { return preset.id == id; });
        return updated;
    });
    const bool saved = co_await std::move(persist);
    if (!saved || !mounted(state))
        co_return false;
    // The screen's settings stay as they are.
    rebuild(WorkspaceConcern::recipe, [&] {
        if (activeRecipeId == id)
            activeRecipeId.reset();
    });
    recordAndSaveActivePreset();
    co_return true;
}

void WorkspaceScreenState::runRecipeAction(QCoro::Task<void> action)
{
    startDetached(std::move(action));
}

void WorkspaceScreenState::runRecipeAction(QCoro::Task<bool> action)
{
    startDetached([](QCoro::Task<bool> running) -> QCoro::Task<void> { co_await std::move(running); }(std::move(action)));
}

} // namespace dorvalink::workspace

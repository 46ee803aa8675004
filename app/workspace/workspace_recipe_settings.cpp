// The recipe panel's settings: one change at a time, the protection summary, the colour wheel.

#include "workspace/workspace_screen_state.h"

#include "data/workspace_preferences.h"
#include "localization/korean_translation.h"
#include "workspace/control/font_controller.h"

namespace dorvalink::workspace {

void WorkspaceScreenState::updateRecipeSetting(const RecipeSettingChange& change, RecipeSettingEffect effect)
{
    changeRecipe(change, effect, false);
}

void WorkspaceScreenState::changeRecipe(const RecipeSettingChange& change, RecipeSettingEffect effect,
                                        bool emptiesOpenPassword)
{
    rebuild(WorkspaceConcern::recipe, [&] {
        data::WatermarkSettings recipe = m_document.recipe();
        change(recipe);
        m_document.setRecipe(recipe);
        if (emptiesOpenPassword)
            m_document.setOpenPassword(QString());
    });
    recordHistorySnapshot();
    if (effect == RecipeSettingEffect::stamp)
        onWorkspaceChanged();
}

void WorkspaceScreenState::toggleAdvancedSettings()
{
    rebuild(WorkspaceConcern::recipe, [this] { isAdvancedSettingsOpen = !isAdvancedSettingsOpen; });
    recordHistorySnapshot();
}

void WorkspaceScreenState::setProtectPdf(bool protect)
{
    changeRecipe([protect](data::WatermarkSettings& recipe) { recipe.protectPdf = protect; },
                 RecipeSettingEffect::outputOnly, !protect);
}

void WorkspaceScreenState::setRequireOpenPassword(bool require)
{
    changeRecipe([require](data::WatermarkSettings& recipe) { recipe.requireOpenPassword = require; },
                 RecipeSettingEffect::outputOnly, !require);
}

QString WorkspaceScreenState::securitySummaryText() const
{
    const auto tr = [](const char16_t* korean) { return shell::translateForState(QString::fromUtf16(korean)); };
    const data::WatermarkSettings& recipe = m_document.recipe();
    if (!recipe.protectPdf)
        return tr(u"결과 · 암호 없이 열림\n사용 제한 없음");
    return QStringList{
        recipe.requireOpenPassword ? tr(u"열 때 암호 필요") : tr(u"암호 없이 열림"),
        (recipe.allowCopying ? tr(u"복사 가능") : tr(u"복사 제한")) + QStringLiteral(" · ")
            + (recipe.allowPrinting ? tr(u"인쇄 가능") : tr(u"인쇄 제한")),
        recipe.allowEditing ? tr(u"문서 변경 가능") : tr(u"문서 변경 제한"),
    }.join(QLatin1Char('\n'));
}

QCoro::Task<void> WorkspaceScreenState::chooseColorFromWheel()
{
    const QPointer<WorkspaceScreenState> state = self();
    if (!m_services.dialogs)
        co_return;
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_services.dialogs;
    QCoro::Task<std::optional<int>> asking = dialogs->chooseColor(m_document.recipe().colorRgb, m_fonts->lastColorWheelRgb());
    const std::optional<int> chosen = co_await std::move(asking);
    if (!chosen || !mounted(state))
        co_return;
    const int rgb = *chosen & 0xFFFFFF;
    rebuild(WorkspaceConcern::recipe, [&] {
        data::WatermarkSettings recipe = m_document.recipe();
        recipe.colorRgb = rgb;
        m_document.setRecipe(recipe);
        m_fonts->setLastColorWheelRgb(rgb);
    });
    if (const std::shared_ptr<platform::PreferencesStore> store = preferences) {
        try {
            QCoro::Task<bool> writing = data::writeLastColorWheelRgb(*store, rgb);
            co_await std::move(writing);
        } catch (...) {
            // The colour is remembered only for the next launch: a failed write changes nothing now.
        }
        if (!mounted(state))
            co_return;
    }
    onWorkspaceChanged();
}

} // namespace dorvalink::workspace

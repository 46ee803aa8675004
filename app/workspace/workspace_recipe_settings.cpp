// The recipe panel's settings: one change at a time, the protection summary, the colour wheel.

#include "workspace/workspace_screen_state.h"

#include "data/workspace_preferences.h"
#include "localization/korean_translation.h"

namespace dorvalink::workspace {

void WorkspaceScreenState::updateRecipeSetting(const std::function<void()>& change, RecipeSettingEffect effect)
{
    rebuild(WorkspaceConcern::recipe, change);
    recordHistorySnapshot();
    if (effect == RecipeSettingEffect::stamp)
        onWorkspaceChanged();
}

void WorkspaceScreenState::setProtectPdf(bool protect)
{
    updateRecipeSetting(
        [this, protect] {
            protectPdf = protect;
            if (!protect)
                openPasswordController.setText(QString());
        },
        RecipeSettingEffect::outputOnly);
}

void WorkspaceScreenState::setRequireOpenPassword(bool require)
{
    updateRecipeSetting(
        [this, require] {
            requireOpenPassword = require;
            if (!require)
                openPasswordController.setText(QString());
        },
        RecipeSettingEffect::outputOnly);
}

QString WorkspaceScreenState::securitySummaryText() const
{
    const auto tr = [](const char16_t* korean) { return shell::translateForState(QString::fromUtf16(korean)); };
    if (!protectPdf)
        return tr(u"결과 · 암호 없이 열림\n사용 제한 없음");
    return QStringList{
        requireOpenPassword ? tr(u"열 때 암호 필요") : tr(u"암호 없이 열림"),
        (allowCopying ? tr(u"복사 가능") : tr(u"복사 제한")) + QStringLiteral(" · ")
            + (allowPrinting ? tr(u"인쇄 가능") : tr(u"인쇄 제한")),
        allowEditing ? tr(u"문서 변경 가능") : tr(u"문서 변경 제한"),
    }.join(QLatin1Char('\n'));
}

QCoro::Task<void> WorkspaceScreenState::chooseColorFromWheel()
{
    const QPointer<WorkspaceScreenState> state = self();
    if (!m_services.dialogs)
        co_return;
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_services.dialogs;
    QCoro::Task<std::optional<int>> asking = dialogs->chooseColor(colorRgb, lastColorWheelRgb);
    const std::optional<int> chosen = co_await std::move(asking);
    if (!chosen || !mounted(state))
        co_return;
    const int rgb = *chosen & 0xFFFFFF;
    rebuild(WorkspaceConcern::recipe, [&] {
        colorRgb = rgb;
        lastColorWheelRgb = rgb;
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

// The recipe panel's colour wheel: the chosen colour goes into the recipe and is remembered for the next launch.

#include "workspace/workspace_screen_state.h"

#include "data/workspace_preferences.h"
#include "localization/korean_translation.h"
#include "workspace/control/font_controller.h"
#include "workspace/control/workspace_restore_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/services/workspace_dialogs.h"
#include "workspace/services/workspace_services.h"

namespace dorvalink::workspace {

QCoro::Task<void> WorkspaceScreenState::chooseColorFromWheel()
{
    const QPointer<WorkspaceScreenState> state = self();
    if (!m_services->dialogs)
        co_return;
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_services->dialogs;
    QCoro::Task<std::optional<int>> asking = dialogs->chooseColor(m_document->recipe().colorRgb, m_fonts->lastColorWheelRgb());
    const std::optional<int> chosen = co_await std::move(asking);
    if (!chosen || !mounted(state))
        co_return;
    const int rgb = *chosen & 0xFFFFFF;
    rebuild(WorkspaceConcern::recipe, [&] {
        data::WatermarkSettings recipe = m_document->recipe();
        recipe.colorRgb = rgb;
        m_document->setRecipe(recipe);
        m_fonts->setLastColorWheelRgb(rgb);
    });
    if (const std::shared_ptr<platform::PreferencesStore> store = m_restore->store()) {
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

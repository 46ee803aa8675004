/*
 * Keeps the chosen theme mode and signals it after storing, staying silent when the same mode is
 * set again.
 */
#include "localization/theme_mode_controller.h"

namespace dorvalink::shell {

ThemeModeController::ThemeModeController(QObject* parent) : QObject(parent) {}

void ThemeModeController::setThemeMode(ThemeMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT themeModeChanged(mode);
}

} // namespace dorvalink::shell

/*
 * Keeps the tooltip switch and signals after storing it, but not when the value is unchanged.
 */
#include "localization/tooltip_settings.h"

namespace dorvalink::shell {

TooltipSettings::TooltipSettings(QObject* parent) : QObject(parent) {}

void TooltipSettings::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Q_EMIT enabledChanged(enabled);
}

} // namespace dorvalink::shell

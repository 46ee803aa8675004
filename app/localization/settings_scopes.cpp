#include "localization/settings_scopes.h"

#include "localization/locale_controller.h"
#include "localization/theme_mode_controller.h"
#include "localization/tooltip_settings.h"

#include <QPointer>

namespace dorvalink::shell {

namespace {

// One slot per service kind; QPointer drops a service that is deleted while installed.
template <typename Service>
QPointer<Service>& slotOf()
{
    static QPointer<Service> slot;
    return slot;
}

} // namespace

template <typename Service>
Service* SettingsScope<Service>::current()
{
    return slotOf<Service>().data();
}

template <typename Service>
void SettingsScope<Service>::install(Service* service)
{
    slotOf<Service>() = service;
}

template class SettingsScope<LocaleController>;
template class SettingsScope<ThemeModeController>;
template class SettingsScope<TooltipSettings>;

} // namespace dorvalink::shell

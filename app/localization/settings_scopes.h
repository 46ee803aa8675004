#pragma once

#include <QPointer>

namespace dorvalink::shell {

class LocaleController;
class ThemeModeController;
class TooltipSettings;

// The app settings that every screen may read are found through process-wide scopes: the app shell
// installs its three services once they are loaded, and a lookup finds none before that (or in a test
// that installs nothing). A scope forgets a service that is destroyed. UI thread only.
template <typename Service>
class SettingsScope {
public:
    static Service* current();
    static void install(Service* service);
    static void clear() { install(nullptr); }
};

// Instantiated once, in the library, for the three services.
extern template class SettingsScope<LocaleController>;
extern template class SettingsScope<ThemeModeController>;
extern template class SettingsScope<TooltipSettings>;

using LocaleScope = SettingsScope<LocaleController>;
using ThemeModeScope = SettingsScope<ThemeModeController>;
using TooltipScope = SettingsScope<TooltipSettings>;

// Installs a service for the lifetime of the guard and puts the previous one back afterwards.
template <typename Service>
class ScopedSettingsService {
public:
    explicit ScopedSettingsService(Service* service) : m_previous(SettingsScope<Service>::current())
    {
        SettingsScope<Service>::install(service);
    }
    ~ScopedSettingsService() { SettingsScope<Service>::install(m_previous.data()); }
    ScopedSettingsService(const ScopedSettingsService&) = delete;
    ScopedSettingsService& operator=(const ScopedSettingsService&) = delete;

private:
    QPointer<Service> m_previous; // forgotten if it is destroyed meanwhile
};

inline LocaleController* localeControllerOf() { return LocaleScope::current(); }
inline ThemeModeController* themeModeControllerOf() { return ThemeModeScope::current(); }
inline TooltipSettings* tooltipSettingsOf() { return TooltipScope::current(); }

} // namespace dorvalink::shell

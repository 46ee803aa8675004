#pragma once

// Where the kit reads the app-wide tooltip switch. The app shell points the source at its settings;
// until it does, there are no tooltip settings in scope and tooltips show.

#include <functional>
#include <optional>

namespace dorvalink::shell {

using TooltipsEnabledSource = std::function<std::optional<bool>()>;

void setTooltipsEnabledSource(TooltipsEnabledSource source);
// None when no settings are in scope.
std::optional<bool> tooltipsEnabledSetting();

} // namespace dorvalink::shell

/*
 * One process-wide callback is kept here and asked afresh on each query; while it is empty, the
 * answer is no value.
 */
#include "shell/kit/tooltip_switch.h"

namespace dorvalink::shell {

namespace {

TooltipsEnabledSource& source()
{
    static TooltipsEnabledSource current;
    return current;
}

} // namespace

void setTooltipsEnabledSource(TooltipsEnabledSource newSource)
{
    source() = std::move(newSource);
}

std::optional<bool> tooltipsEnabledSetting()
{
    return source() ? source()() : std::nullopt;
}

} // namespace dorvalink::shell

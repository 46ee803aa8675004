/*
 * Holds one process-wide value: the environment is read on the first query and then kept, unless
 * setAnimationsEnabled() has already chosen.
 */
#include "shell/kit/animation_settings.h"

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace dorvalink::shell {

namespace {

std::optional<bool>& chosen()
{
    static std::optional<bool> value;
    return value;
}

} // namespace

bool animationsEnabled()
{
    if (!chosen())
        chosen() = qgetenv("DORVALINK_ANIMATIONS") != "off";
    return *chosen();
}

void setAnimationsEnabled(bool enabled)
{
    chosen() = enabled;
}

} // namespace dorvalink::shell

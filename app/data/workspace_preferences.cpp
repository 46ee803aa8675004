/*
 * Queries a preferences store for traces of earlier use, by key presence alone, and reads and
 * writes the colour-wheel value.
 */
#include "data/workspace_preferences.h"

#include "data/workspace_preference_keys.h"

#include <algorithm>

namespace dorvalink::data {

bool hasWorkspacePreferences(const platform::PreferencesStore& store)
{
    return std::any_of(kWorkspacePreferenceKeys.begin(), kWorkspacePreferenceKeys.end(),
                       [&](QLatin1String key) { return store.containsKey(key); });
}

std::optional<qint64> readLastColorWheelRgb(const platform::PreferencesStore& store)
{
    return store.settingInt(kLastColorWheelRgbKey);
}

QCoro::Task<bool> writeLastColorWheelRgb(platform::PreferencesStore& store, int rgb)
{
    // Bits above the low 24 are dropped before storing: 0xFF336699 goes in as 0x336699.
    return store.setInt(QString(kLastColorWheelRgbKey), rgb & 0xFFFFFF);
}

} // namespace dorvalink::data

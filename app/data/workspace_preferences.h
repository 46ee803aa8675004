#pragma once

// Small reads of the stored workspace that the app shell and the main screen make at start.

#include "platform/preferences_store.h"

#include <optional>

namespace dorvalink::data {

// Whether this installation has been used: any of the eight workspace keys is stored.
bool hasWorkspacePreferences(const platform::PreferencesStore& store);

// The stored colour-wheel colour, or none; a stored value that is not an integer reads as none (logged).
// The caller checks the range.
std::optional<qint64> readLastColorWheelRgb(const platform::PreferencesStore& store);
// Stores the colour-wheel colour; true when the store took it.
QCoro::Task<bool> writeLastColorWheelRgb(platform::PreferencesStore& store, int rgb);

} // namespace dorvalink::data

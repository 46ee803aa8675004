#pragma once

// The one preferences store of the process. Every part of the app reads and writes through it: two stores
// over the same file would each write back their own copy of the keys and lose the other's changes.

#include "platform/preferences_store.h"

#include <memory>

namespace dorvalink::platform {

// The installed store; the first call without one opens the JSON file at its default path.
std::shared_ptr<PreferencesStore> sharedPreferences();

// Installs `store` as the process's store (tests: an in-memory store or a file in a temporary folder);
// null goes back to the default file, opened at the next call of sharedPreferences.
void setSharedPreferences(std::shared_ptr<PreferencesStore> store);

} // namespace dorvalink::platform

#include "platform/shared_preferences.h"

#include "platform/json_file_preferences_store.h"

namespace dorvalink::platform {

namespace {

// Used on the UI thread only, like everything that reads or writes preferences.
std::shared_ptr<PreferencesStore>& installedStore()
{
    static std::shared_ptr<PreferencesStore> store;
    return store;
}

} // namespace

std::shared_ptr<PreferencesStore> sharedPreferences()
{
    auto& store = installedStore();
    if (!store)
        store = std::make_shared<JsonFilePreferencesStore>(JsonFilePreferencesStore::defaultFilePath());
    return store;
}

void setSharedPreferences(std::shared_ptr<PreferencesStore> store) { installedStore() = std::move(store); }

} // namespace dorvalink::platform

/*
 * Reads and writes the recipe collection, as JSON text, and the active recipe id under separate
 * preference keys. A write that the store reports as not done becomes a StateError, so awaiting a
 * save is how a caller learns of failure.
 */
#include "data/preset_store.h"

#include "common/errors.h"
#include "common/json.h"
#include "data/json_fields.h"
#include "data/workspace_preference_keys.h"

namespace dorvalink::data {

namespace {

// A free coroutine taking the shared pointer by value: its frame owns the store, whereas a member
// coroutine would hold only a pointer to the PresetStore.
QCoro::Task<void> storeActivePresetId(std::shared_ptr<platform::PreferencesStore> store, std::optional<QString> id)
{
    bool done = false;
    if (id)
        done = co_await store->setString(kActivePresetIdKey, *id);
    else
        done = co_await store->remove(kActivePresetIdKey);
    if (!done)
        throw StateError(QStringLiteral("선택한 레시피를 저장하지 못했습니다."));
}

QCoro::Task<void> storePresets(std::shared_ptr<platform::PreferencesStore> store, QString text)
{
    const bool done = co_await store->setString(kPresetsKey, text);
    if (!done)
        throw StateError(QStringLiteral("프리셋을 저장하지 못했습니다."));
}

} // namespace

std::optional<QString> PresetStore::readActivePresetId() const { return m_store->getString(kActivePresetIdKey); }

SavedPresets PresetStore::readSavedPresets() const
{
    const auto text = m_store->getString(kPresetsKey);
    if (!text)
        return SavedPresets();
    return savedPresetsFromJson(requireObject(parseJson(*text), "workspace_presets_v1"));
}

QCoro::Task<void> PresetStore::saveActivePresetId(std::optional<QString> id) const
{
    return storeActivePresetId(m_store, std::move(id));
}

QCoro::Task<void> PresetStore::savePresets(SavedPresets presets) const
{
    // The JSON text is made before the coroutine is called, so the write works on a finished
    // snapshot.
    return storePresets(m_store, dumpJson(savedPresetsToJson(presets)));
}

} // namespace dorvalink::data

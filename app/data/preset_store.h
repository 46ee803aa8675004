#pragma once

// The stored recipes and the active recipe id.

#include "data/saved_presets.h"
#include "platform/preferences_store.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace dorvalink::data {

// Holds only the preferences store; made where needed. The saves keep the store alive themselves, so a
// PresetStore may go before they finish.
class PresetStore {
public:
    explicit PresetStore(std::shared_ptr<platform::PreferencesStore> store) : m_store(std::move(store)) {}

    std::optional<QString> readActivePresetId() const;
    // The empty collection when none is stored; a stored text that does not read raises its FormatError
    // or TypeError (the caller then refuses to overwrite it).
    SavedPresets readSavedPresets() const;

    // With none, removes the key. Raises StateError "선택한 레시피를 저장하지 못했습니다." when not done.
    QCoro::Task<void> saveActivePresetId(std::optional<QString> id) const;
    // Raises StateError "프리셋을 저장하지 못했습니다." when not done.
    QCoro::Task<void> savePresets(SavedPresets presets) const;

private:
    std::shared_ptr<platform::PreferencesStore> m_store;
};

} // namespace dorvalink::data

#pragma once

// A test double around a real preferences store: writes can be refused (PreferenceWriteFaults: a full
// disk, or a process that died after n writes), or silently stored wrong under one key.

#include "platform/preference_write_faults.h"
#include "platform/preferences_store.h"

#include <memory>

namespace dorvalink::test {

class FaultyPreferencesStore final : public platform::PreferencesStore {
public:
    explicit FaultyPreferencesStore(std::shared_ptr<platform::PreferencesStore> inner) : m_inner(std::move(inner)) {}

    platform::PreferenceWriteFaults& faults() { return m_faults; }
    // Writes of `key` report done but store another text.
    void garbleWritesTo(QString key) { m_garbledKey = std::move(key); }

    std::optional<platform::PreferenceValue> value(const QString& key) const override { return m_inner->value(key); }

    QCoro::Task<bool> setValue(QString key, platform::PreferenceValue value) override
    {
        if (!m_faults.admits({key, value}))
            co_return false;
        if (key == m_garbledKey)
            value = QStringLiteral("garbled");
        co_return co_await m_inner->setValue(key, value);
    }

    QCoro::Task<bool> remove(QString key) override
    {
        if (!m_faults.admits({key, std::nullopt}))
            co_return false;
        co_return co_await m_inner->remove(key);
    }

private:
    std::shared_ptr<platform::PreferencesStore> m_inner;
    platform::PreferenceWriteFaults m_faults;
    QString m_garbledKey;
};

} // namespace dorvalink::test

#pragma once

// A preferences store held in memory, for tests: writes can be refused on purpose, made to let the event
// loop run before they land, and are logged in the order they were done.

#include "platform/preference_write_faults.h"
#include "platform/preferences_store.h"

#include <QList>
#include <QMap>

namespace dorvalink::platform {

class InMemoryPreferencesStore final : public PreferencesStore {
public:
    InMemoryPreferencesStore() = default;
    explicit InMemoryPreferencesStore(QMap<QString, PreferenceValue> values) : m_values(std::move(values)) {}

    std::optional<PreferenceValue> value(const QString& key) const override;
    QCoro::Task<bool> setValue(QString key, PreferenceValue value) override;
    QCoro::Task<bool> remove(QString key) override;

    PreferenceWriteFaults& faults() { return m_faults; }
    // When set, every write yields to the event loop once before it is decided, so that overlapping
    // writers really overlap.
    void setWritesYield(bool yield) { m_writesYield = yield; }

    const QMap<QString, PreferenceValue>& values() const { return m_values; }
    // The writes that were done, oldest first.
    const QList<PreferenceWrite>& writeLog() const { return m_writeLog; }

private:
    QCoro::Task<bool> apply(PreferenceWrite write);

    QMap<QString, PreferenceValue> m_values;
    PreferenceWriteFaults m_faults;
    QList<PreferenceWrite> m_writeLog;
    bool m_writesYield = false;
};

} // namespace dorvalink::platform

#pragma once

// Failure injection for preference stores used in tests: decides, write by write, whether a write is
// refused. "Stop after n writes" stands for a process that died: everything after the n-th done write,
// the clean-up included, never reaches the store.

#include "platform/preferences_store.h"

#include <QSet>
#include <QString>

#include <optional>

namespace dorvalink::platform {

// One write as a store receives it; no value means the key is removed.
struct PreferenceWrite {
    QString key;
    std::optional<PreferenceValue> value;

    friend bool operator==(const PreferenceWrite&, const PreferenceWrite&) = default;
};

class PreferenceWriteFaults {
public:
    // Every write or removal of `key` is refused.
    void failWritesTo(const QString& key) { m_failingKeys.insert(key); }
    // After `count` more writes have been let through, every later write is refused.
    void stopAfterWrites(int count) { m_writesLeft = count; }
    void failEveryWrite() { m_writesLeft = 0; }
    // Only the n-th write from now (1 = the next one) is refused.
    void failNthWrite(int n) { m_failingOrdinal = m_seen + n; }
    void clear();

    // Whether the write may go through; a write let through counts against stopAfterWrites.
    bool admits(const PreferenceWrite& write);

private:
    QSet<QString> m_failingKeys;
    std::optional<int> m_writesLeft;
    std::optional<qint64> m_failingOrdinal;
    qint64 m_seen = 0;
};

} // namespace dorvalink::platform

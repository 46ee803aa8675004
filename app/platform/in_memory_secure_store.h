#pragma once

// A secure store in memory for tests: it can fail chosen operations, take its time, or hold its answers
// until the test lets them go, and it counts what it was asked. While its delay stays the same, it answers
// in the order it was asked.

#include "common/async.h"
#include "platform/secure_store.h"

#include <QHash>

#include <chrono>
#include <optional>

namespace dorvalink::platform {

class InMemorySecureStore : public SecureStore {
public:
    enum class Operation { read, write, remove };

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    // Operations of that kind fail from now on (or succeed again).
    void setFailing(Operation operation, bool failing);
    // Every operation waits this long before it answers.
    void setDelay(std::chrono::milliseconds delay) { m_delay = delay; }
    // Operations started from now on wait until releaseAnswers.
    void holdAnswers();
    void releaseAnswers();

    // What is stored, without going through the asynchronous interface.
    const QHash<QString, QString>& items() const { return m_items; }
    std::optional<QString> peek(const QString& key) const;
    void put(const QString& key, const QString& value) { m_items.insert(key, value); }

    int count(Operation operation) const;

private:
    QCoro::Task<void> begin(Operation operation);

    QHash<QString, QString> m_items;
    bool m_failing[3] = {false, false, false};
    int m_counts[3] = {0, 0, 0};
    std::chrono::milliseconds m_delay{0};
    std::optional<SharedPromise<void>> m_gate;
};

} // namespace dorvalink::platform

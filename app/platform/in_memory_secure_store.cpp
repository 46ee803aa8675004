/*
 * Answers a key-value store's operations from a hash, after a shared opening step that counts the
 * call, waits and may throw. Read, write and remove touch the hash once that step is over, so a
 * write that is held or fails has changed nothing.
 */
#include "platform/in_memory_secure_store.h"

namespace dorvalink::platform {

namespace {

// The enumerators' values 0 to 2 are the slots of the two arrays of three, so a new operation
// needs larger arrays.
int indexOf(InMemorySecureStore::Operation operation)
{
    return static_cast<int>(operation);
}

const char* nameOf(InMemorySecureStore::Operation operation)
{
    switch (operation) {
    case InMemorySecureStore::Operation::read: return "read";
    case InMemorySecureStore::Operation::write: return "write";
    case InMemorySecureStore::Operation::remove: return "delete";
    }
    return "operation";
}

} // namespace

void InMemorySecureStore::setFailing(Operation operation, bool failing)
{
    m_failing[indexOf(operation)] = failing;
}

int InMemorySecureStore::count(Operation operation) const
{
    return m_counts[indexOf(operation)];
}

std::optional<QString> InMemorySecureStore::peek(const QString& key) const
{
    const auto found = m_items.constFind(key);
    if (found == m_items.constEnd())
        return std::nullopt;
    return *found;
}

void InMemorySecureStore::holdAnswers()
{
    if (!m_gate)
        m_gate.emplace();
}

void InMemorySecureStore::releaseAnswers()
{
    if (!m_gate)
        return;
    // The gate is cleared before it is resolved, so an operation started by a resumed waiter is
    // not held by the old gate.
    SharedPromise<void> gate = *m_gate;
    m_gate.reset();
    gate.resolve();
}

QCoro::Task<void> InMemorySecureStore::begin(Operation operation)
{
    ++m_counts[indexOf(operation)];
    if (m_gate) {
        const SharedPromise<void> gate = *m_gate;
        co_await gate;
    }
    if (m_delay.count() > 0)
        co_await delayFor(m_delay);
    else
        co_await yieldToEventLoop();
    // Read after the wait, so a setFailing call made while the operation is held still decides its
    // result.
    if (m_failing[indexOf(operation)])
        throw SecureStoreError(QStringLiteral("secure store %1 failed: injected").arg(QLatin1String(nameOf(operation))));
}

QCoro::Task<std::optional<QString>> InMemorySecureStore::read(QString key)
{
    co_await begin(Operation::read);
    co_return peek(key);
}

QCoro::Task<void> InMemorySecureStore::write(QString key, QString value)
{
    co_await begin(Operation::write);
    m_items.insert(key, value);
}

QCoro::Task<void> InMemorySecureStore::remove(QString key)
{
    co_await begin(Operation::remove);
    m_items.remove(key);
}

} // namespace dorvalink::platform

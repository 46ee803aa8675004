/*
 * Keeps preferences in a map and sends both kinds of write through one path, where a write without
 * a value means removal.
 */
#include "platform/in_memory_preferences_store.h"

#include "common/async.h"

namespace dorvalink::platform {

std::optional<PreferenceValue> InMemoryPreferencesStore::value(const QString& key) const
{
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd())
        return std::nullopt;
    return *found;
}

QCoro::Task<bool> InMemoryPreferencesStore::setValue(QString key, PreferenceValue value)
{
    return apply(PreferenceWrite{std::move(key), std::move(value)});
}

QCoro::Task<bool> InMemoryPreferencesStore::remove(QString key)
{
    return apply(PreferenceWrite{std::move(key), std::nullopt});
}

QCoro::Task<bool> InMemoryPreferencesStore::apply(PreferenceWrite write)
{
    if (m_writesYield)
        co_await yieldToEventLoop();
    // A refused write leaves both the map and the log as they were; removing an absent key is
    // still logged and answers true.
    if (!m_faults.admits(write))
        co_return false;
    if (write.value)
        m_values.insert(write.key, *write.value);
    else
        m_values.remove(write.key);
    m_writeLog.append(std::move(write));
    co_return true;
}

} // namespace dorvalink::platform

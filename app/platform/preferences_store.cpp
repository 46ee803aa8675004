#include "platform/preferences_store.h"

#include "common/errors.h"

namespace dorvalink::platform {

namespace {

template <typename T>
std::optional<T> typedValue(const PreferencesStore& store, const QString& key, const char* kindName)
{
    const auto stored = store.value(key);
    if (!stored)
        return std::nullopt;
    if (const T* typed = std::get_if<T>(&*stored))
        return *typed;
    throw TypeError(QStringLiteral("The preference %1 does not hold a %2.").arg(key, QLatin1String(kindName)));
}

} // namespace

std::optional<QString> PreferencesStore::getString(const QString& key) const
{
    return typedValue<QString>(*this, key, "text");
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const
{
    return typedValue<bool>(*this, key, "boolean");
}

std::optional<qint64> PreferencesStore::getInt(const QString& key) const
{
    return typedValue<qint64>(*this, key, "integer");
}

} // namespace dorvalink::platform

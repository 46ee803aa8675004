/*
 * Builds the typed reads on the store's virtual value(). Both families use one lookup and differ
 * only when the stored value is of another kind: the get functions throw a TypeError, the setting
 * functions log a warning and give none. An absent key is none in both.
 */
#include "platform/preferences_store.h"

#include "common/errors.h"

#include <QLoggingCategory>

namespace dorvalink::platform {

namespace {

Q_LOGGING_CATEGORY(preferencesLog, "dorvalink.preferences")

// The value under `key` when it is of kind T; none when absent; `otherKind` decides a value of another kind.
template <typename T, typename OtherKind>
std::optional<T> valueOfKind(const PreferencesStore& store, const QString& key, OtherKind otherKind)
{
    const auto stored = store.value(key);
    if (!stored)
        return std::nullopt;
    // get_if matches the stored alternative without converting: an integer 1 read as a boolean is
    // another kind, not true.
    if (const T* typed = std::get_if<T>(&*stored))
        return *typed;
    return otherKind();
}

template <typename T>
std::optional<T> typedValue(const PreferencesStore& store, const QString& key, const char* kindName)
{
    // The return type has to be spelled out: a body that only throws would be deduced as void,
    // which valueOfKind cannot return as an optional.
    return valueOfKind<T>(store, key, [&]() -> std::optional<T> {
        throw TypeError(QStringLiteral("The preference %1 does not hold a %2.").arg(key, QLatin1String(kindName)));
    });
}

template <typename T>
std::optional<T> settingValue(const PreferencesStore& store, const QString& key, const char* kindName)
{
    return valueOfKind<T>(store, key, [&]() -> std::optional<T> {
        // The warning names the key and the expected kind but leaves out the stored value.
        qCWarning(preferencesLog, "The preference %s does not hold a %s; it counts as not stored.", qPrintable(key),
                  kindName);
        return std::nullopt;
    });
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

std::optional<QString> PreferencesStore::settingString(const QString& key) const
{
    return settingValue<QString>(*this, key, "text");
}

std::optional<bool> PreferencesStore::settingBool(const QString& key) const
{
    return settingValue<bool>(*this, key, "boolean");
}

std::optional<qint64> PreferencesStore::settingInt(const QString& key) const
{
    return settingValue<qint64>(*this, key, "integer");
}

} // namespace dorvalink::platform

#pragma once

// The app's key-value preferences: texts, booleans and integers under keys. Reads answer from memory;
// every write says whether it was done, and a write that was not done leaves the old value in place.

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <variant>

namespace dorvalink::platform {

using PreferenceValue = std::variant<QString, bool, qint64>;

class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    virtual std::optional<PreferenceValue> value(const QString& key) const = 0;
    // True when the value was stored.
    virtual QCoro::Task<bool> setValue(QString key, PreferenceValue value) = 0;
    // True when the key is gone afterwards (removing a missing key is done at once).
    virtual QCoro::Task<bool> remove(QString key) = 0;

    bool containsKey(const QString& key) const { return value(key).has_value(); }

    // The value under `key`, or none; a value of another kind raises a TypeError.
    std::optional<QString> getString(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;

    // A plain setting's value, which nothing else depends on: a value of another kind reads as none (and is
    // logged with the key), so that one odd setting never stands in the way of the rest.
    std::optional<QString> settingString(const QString& key) const;
    std::optional<bool> settingBool(const QString& key) const;
    std::optional<qint64> settingInt(const QString& key) const;

    QCoro::Task<bool> setString(QString key, QString text) { return setValue(std::move(key), std::move(text)); }
    QCoro::Task<bool> setBool(QString key, bool flag) { return setValue(std::move(key), flag); }
    QCoro::Task<bool> setInt(QString key, qint64 number) { return setValue(std::move(key), number); }
};

} // namespace dorvalink::platform

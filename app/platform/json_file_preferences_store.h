#pragma once

// The preferences store of the app: one JSON file in the user's config folder, read once when the store
// is opened and replaced atomically on every write.

#include "platform/preferences_store.h"

#include <QMap>

namespace dorvalink::platform {

class JsonFilePreferencesStore final : public PreferencesStore {
public:
    // Opens the store kept in `filePath`. A missing file is an empty store. A file that is not a store
    // (damaged, cut short, foreign) is renamed aside with a ".damaged-<time>" suffix and the store starts
    // empty. A file that exists but cannot be read, or cannot be put aside, makes the store refuse every
    // write, so that it is never overwritten blindly.
    explicit JsonFilePreferencesStore(QString filePath);

    // "<config folder>/dorvalink/preferences.json", the config folder being XDG_CONFIG_HOME (or ~/.config).
    static QString defaultFilePath();

    const QString& filePath() const { return m_filePath; }
    // Where a damaged file was put aside when the store was opened, if it was.
    const std::optional<QString>& damagedFileKeptAt() const { return m_damagedFileKeptAt; }
    // Why the store refuses writes, or none when it accepts them.
    const std::optional<QString>& openProblem() const { return m_openProblem; }

    std::optional<PreferenceValue> value(const QString& key) const override;
    QCoro::Task<bool> setValue(QString key, PreferenceValue value) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    void load();
    void keepDamagedFileAside(const QString& reason);
    bool storeValues(const QMap<QString, PreferenceValue>& values);

    QString m_filePath;
    QMap<QString, PreferenceValue> m_values;
    std::optional<QString> m_damagedFileKeptAt;
    std::optional<QString> m_openProblem;
};

} // namespace dorvalink::platform

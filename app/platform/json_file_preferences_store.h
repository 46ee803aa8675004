#pragma once

// The preferences store of the app: one JSON file in the user's config folder, read once when the store
// is opened and replaced atomically on every write. The file (about 1 MB for a large library) is encoded,
// written and synced on a worker thread, one write after another in the order they were asked for; each
// answers once its file is on the disk, or the write failed. Reads answer what the file holds.

#include "platform/preferences_store.h"

#include <QMap>

#include <functional>
#include <memory>

namespace dorvalink::platform {

class JsonFilePreferencesStore final : public PreferencesStore {
public:
    // Puts the bytes in the file at the path, whole or not at all; throws FileSystemError. Called on a
    // worker thread.
    using FileWriter = std::function<void(const QString& path, const QByteArray& bytes)>;

    // Opens the store kept in `filePath`. A missing file is an empty store. A file that is not a store
    // (damaged, cut short, foreign) is renamed aside with a ".damaged-<time>" suffix and the store starts
    // empty. A file that exists but cannot be read, or cannot be put aside, makes the store refuse every
    // write, so that it is never overwritten blindly. `writer` stands in for the atomic file replacement
    // in tests.
    explicit JsonFilePreferencesStore(QString filePath, FileWriter writer = {});

    // "<config folder>/dorvalink/preferences.json", the config folder being XDG_CONFIG_HOME (or ~/.config).
    static QString defaultFilePath();

    const QString& filePath() const;
    // Where a damaged file was put aside when the store was opened, if it was.
    const std::optional<QString>& damagedFileKeptAt() const { return m_damagedFileKeptAt; }
    // Why the store refuses writes, or none when it accepts them.
    const std::optional<QString>& openProblem() const;

    std::optional<PreferenceValue> value(const QString& key) const override;
    QCoro::Task<bool> setValue(QString key, PreferenceValue value) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    using Values = QMap<QString, PreferenceValue>;
    // Applies one write to the values; false when it changes nothing, so nothing needs writing.
    using Change = std::function<bool(Values&)>;
    struct State;

    void load();
    void keepDamagedFileAside(const QString& reason);
    // Owns the state it works on: a write in flight finishes even when the store is gone.
    static QCoro::Task<bool> writeInTurn(std::shared_ptr<State> state, Change change);

    std::shared_ptr<State> m_state;
    std::optional<QString> m_damagedFileKeptAt;
};

} // namespace dorvalink::platform

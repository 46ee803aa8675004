/*
 * Loads a map of preferences from a versioned JSON file and writes the whole map back for a
 * change. The constructor reads the file on the calling thread, and the outcome decides whether
 * writes are accepted later. Each write waits for the one before it, changes a copy of the map,
 * has a worker encode and write that copy, and puts it in place of the old map once the file is
 * written. The shared state carries the map and the end of this queue, so the writing coroutine
 * need not touch the store object.
 */
#include "platform/json_file_preferences_store.h"

#include "common/async.h"
#include "common/errors.h"
#include "common/json.h"
#include "platform/atomic_file_replace.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstdio>
#include <limits>

namespace dorvalink::platform {

namespace {

constexpr char kFormatName[] = "dorvalink-preferences";
// decodeValues demands exactly this number, so raising it alone makes existing files count as
// damaged and be put aside.
constexpr int kFormatVersion = 1;

Json valueToJson(const PreferenceValue& value)
{
    if (const auto* text = std::get_if<QString>(&value))
        return jsonString(*text);
    if (const auto* flag = std::get_if<bool>(&value))
        return Json(*flag);
    return Json(std::int64_t(std::get<qint64>(value)));
}

std::optional<PreferenceValue> valueFromJson(const Json& json)
{
    if (json.is_string())
        return PreferenceValue(jsonToQString(json));
    if (json.is_boolean())
        return PreferenceValue(json.get<bool>());
    // Unsigned numbers are tested first because is_number_integer is true for them too.
    // 9223372036854775807 still fits qint64; one more is refused instead of wrapping to a negative
    // value.
    if (json.is_number_unsigned()) {
        const auto number = json.get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return PreferenceValue(qint64(number));
    }
    if (json.is_number_integer())
        return PreferenceValue(qint64(json.get<std::int64_t>()));
    return std::nullopt;
}

QByteArray encodeValues(const QMap<QString, PreferenceValue>& values)
{
    Json entries = Json::object();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        entries[it.key().toStdString()] = valueToJson(it.value());
    Json file = Json::object();
    file["format"] = kFormatName;
    file["version"] = kFormatVersion;
    file["values"] = std::move(entries);
    return dumpJsonUtf8(file);
}

// The values of a store file, or none when the bytes are not one.
std::optional<QMap<QString, PreferenceValue>> decodeValues(const QByteArray& bytes)
{
    Json file;
    try {
        file = parseJson(bytes);
    } catch (const FormatError&) {
        return std::nullopt;
    }
    const Json* format = jsonMember(file, "format");
    const Json* version = jsonMember(file, "version");
    const Json* entries = jsonMember(file, "values");
    if (!format || *format != kFormatName || !version || *version != kFormatVersion || !entries
        || !entries->is_object())
        return std::nullopt;
    QMap<QString, PreferenceValue> values;
    for (const auto& [key, stored] : entries->items()) {
        auto value = valueFromJson(stored);
        // One value of an unsupported kind, such as a fraction or null, rejects the whole file.
        // Skipping it would lose the entry at the next write.
        if (!value)
            return std::nullopt;
        values.insert(QString::fromStdString(key), std::move(*value));
    }
    return values;
}

// Encodes and writes the values on a worker; the failure's text, or none when the file was written.
QFuture<std::optional<QString>> writeOnWorker(JsonFilePreferencesStore::FileWriter writer, QString path,
                                              QMap<QString, PreferenceValue> values)
{
    // The worker gets its own writer, path and values, so it needs nothing from the store while it
    // runs. Exceptions become text, which the waiting coroutine can log.
    return QtConcurrent::run([writer = std::move(writer), path = std::move(path), values = std::move(values)] {
        try {
            writer(path, encodeValues(values));
            return std::optional<QString>();
        } catch (const FileSystemError& error) {
            return std::optional<QString>(error.textForm());
        } catch (const std::exception& error) {
            return std::optional<QString>(QString::fromLocal8Bit(error.what()));
        }
    });
}

} // namespace

struct JsonFilePreferencesStore::State {
    QString filePath;
    FileWriter writer;
    Values values; // what the file holds
    std::optional<QString> openProblem;
    SharedPromise<void> lastWrite; // settled once every write asked for so far has answered
};

JsonFilePreferencesStore::JsonFilePreferencesStore(QString filePath, FileWriter writer)
    : m_state(std::make_shared<State>())
{
    m_state->filePath = std::move(filePath);
    m_state->writer = writer ? std::move(writer) : FileWriter(&replaceFileAtomically);
    // Settled from the start, or the first write would wait for ever.
    m_state->lastWrite.resolve();
    load();
}

QString JsonFilePreferencesStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/dorvalink/preferences.json");
}

void JsonFilePreferencesStore::load()
{
    QFile file(m_state->filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_state->openProblem = QStringLiteral("Cannot read %1: %2").arg(m_state->filePath, file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even after an error; without this check a failed read could pass
    // for a damaged file and be renamed.
    if (file.error() != QFileDevice::NoError) {
        m_state->openProblem = QStringLiteral("Cannot read %1: %2").arg(m_state->filePath, file.errorString());
        return;
    }
    if (auto values = decodeValues(bytes)) {
        m_state->values = std::move(*values);
        return;
    }
    keepDamagedFileAside(QStringLiteral("not a preferences file"));
}

void JsonFilePreferencesStore::keepDamagedFileAside(const QString& reason)
{
    const QString stem = m_state->filePath + QStringLiteral(".damaged-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = stem;
    // rename replaces an existing target, so a free name is sought first: a second damaged file
    // within the same second gets "-2", the next "-3".
    for (int n = 2; QFile::exists(target); ++n)
        target = stem + QStringLiteral("-%1").arg(n);
    if (std::rename(QFile::encodeName(m_state->filePath).constData(), QFile::encodeName(target).constData()) != 0) {
        m_state->openProblem = QStringLiteral("%1 is damaged (%2) and could not be put aside (errno %3)")
                            .arg(m_state->filePath, reason)
                            .arg(errno);
        return;
    }
    m_damagedFileKeptAt = target;
    qWarning("Preferences file %s was damaged (%s); it was kept as %s", qPrintable(m_state->filePath),
             qPrintable(reason), qPrintable(target));
}

const QString& JsonFilePreferencesStore::filePath() const { return m_state->filePath; }

const std::optional<QString>& JsonFilePreferencesStore::openProblem() const { return m_state->openProblem; }

std::optional<PreferenceValue> JsonFilePreferencesStore::value(const QString& key) const
{
    const auto found = m_state->values.constFind(key);
    if (found == m_state->values.constEnd())
        return std::nullopt;
    return *found;
}

QCoro::Task<bool> JsonFilePreferencesStore::writeInTurn(std::shared_ptr<State> state, Change change)
{
    SharedPromise<void> mine;
    // Takes a place in the queue before the first wait. With writes A then B on a new store, A
    // waits for the promise settled in the constructor and B for A's, so B cannot overtake A.
    const SharedPromise<void> previous = std::exchange(state->lastWrite, mine);
    co_await previous;
    // Copied after the wait, so the change builds on what the previous write stored; an earlier
    // copy would undo it.
    Values values = state->values;
    bool done = !change(values); // nothing to write is done at once
    // A store that refuses writes still answers true to a change that alters nothing, and false to
    // the rest.
    if (!done && !state->openProblem) {
        QFuture<std::optional<QString>> writing = writeOnWorker(state->writer, state->filePath, values);
        const std::optional<QString> failure = co_await writing;
        if (failure)
            qWarning("Preferences not saved: %s", qPrintable(*failure));
        else
            state->values = std::move(values);
        done = !failure;
    }
    // Settled after a failed write too, or the later ones would wait for ever.
    mine.resolve();
    co_return done;
}

QCoro::Task<bool> JsonFilePreferencesStore::setValue(QString key, PreferenceValue value)
{
    auto writing = writeInTurn(m_state, [key = std::move(key), value = std::move(value)](Values& values) {
        // Reports a change even when the stored value is equal, so the file is written again.
        values.insert(key, value);
        return true;
    });
    const bool done = co_await std::move(writing);
    co_return done;
}

QCoro::Task<bool> JsonFilePreferencesStore::remove(QString key)
{
    auto writing = writeInTurn(m_state, [key = std::move(key)](Values& values) { return values.remove(key) > 0; });
    const bool done = co_await std::move(writing);
    co_return done;
}

} // namespace dorvalink::platform

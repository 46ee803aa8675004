#include "platform/json_file_preferences_store.h"

#include "common/errors.h"
#include "common/json.h"
#include "platform/atomic_file_replace.h"

#include <QDateTime>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <limits>

namespace dorvalink::platform {

namespace {

constexpr char kFormatName[] = "dorvalink-preferences";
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
        if (!value)
            return std::nullopt;
        values.insert(QString::fromStdString(key), std::move(*value));
    }
    return values;
}

} // namespace

JsonFilePreferencesStore::JsonFilePreferencesStore(QString filePath) : m_filePath(std::move(filePath)) { load(); }

QString JsonFilePreferencesStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/dorvalink/preferences.json");
}

void JsonFilePreferencesStore::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_openProblem = QStringLiteral("Cannot read %1: %2").arg(m_filePath, file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_openProblem = QStringLiteral("Cannot read %1: %2").arg(m_filePath, file.errorString());
        return;
    }
    if (auto values = decodeValues(bytes)) {
        m_values = std::move(*values);
        return;
    }
    keepDamagedFileAside(QStringLiteral("not a preferences file"));
}

void JsonFilePreferencesStore::keepDamagedFileAside(const QString& reason)
{
    const QString stem = m_filePath + QStringLiteral(".damaged-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = stem;
    for (int n = 2; QFile::exists(target); ++n)
        target = stem + QStringLiteral("-%1").arg(n);
    if (std::rename(QFile::encodeName(m_filePath).constData(), QFile::encodeName(target).constData()) != 0) {
        m_openProblem = QStringLiteral("%1 is damaged (%2) and could not be put aside (errno %3)")
                            .arg(m_filePath, reason)
                            .arg(errno);
        return;
    }
    m_damagedFileKeptAt = target;
    qWarning("Preferences file %s was damaged (%s); it was kept as %s", qPrintable(m_filePath),
             qPrintable(reason), qPrintable(target));
}

std::optional<PreferenceValue> JsonFilePreferencesStore::value(const QString& key) const
{
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd())
        return std::nullopt;
    return *found;
}

// The file is small and written whole; writing it on the UI thread keeps the order of writes simple (each
// write is done, or not, before the caller goes on) at the price of one short fsync per change.
bool JsonFilePreferencesStore::storeValues(const QMap<QString, PreferenceValue>& values)
{
    if (m_openProblem)
        return false;
    try {
        replaceFileAtomically(m_filePath, encodeValues(values));
    } catch (const FileSystemError& error) {
        qWarning("Preferences not saved: %s", qPrintable(error.textForm()));
        return false;
    }
    m_values = values;
    return true;
}

QCoro::Task<bool> JsonFilePreferencesStore::setValue(QString key, PreferenceValue value)
{
    auto values = m_values;
    values.insert(key, std::move(value));
    co_return storeValues(values);
}

QCoro::Task<bool> JsonFilePreferencesStore::remove(QString key)
{
    if (!m_values.contains(key))
        co_return true;
    auto values = m_values;
    values.remove(key);
    co_return storeValues(values);
}

} // namespace dorvalink::platform

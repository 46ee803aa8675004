/*
 * Keeps the chosen folder under one preference key and checks it again on reading. A refused save
 * leads to removing the key, and save reports false even when that removal works.
 */
#include "platform/output_directory_bookmark.h"

#include "platform/file_entries.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace dorvalink::platform {

namespace {

Q_LOGGING_CATEGORY(bookmarkLog, "dorvalink.host.bookmark")

const QString kKey = QString::fromLatin1(kOutputDirectoryBookmarkKey);

} // namespace

OutputDirectoryBookmark::OutputDirectoryBookmark(std::shared_ptr<PreferencesStore> store) : m_store(std::move(store)) {}

QCoro::Task<bool> OutputDirectoryBookmark::save(QString folder)
{
    // A relative folder is resolved now, since the next start may have another working directory;
    // "/a/b/../c" is stored as "/a/c".
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const bool saved = co_await m_store->setString(kKey, path);
    if (saved)
        co_return true;
    qCWarning(bookmarkLog) << "The chosen output folder could not be remembered for the next start";
    const bool forgotten = co_await m_store->remove(kKey);
    if (!forgotten)
        qCWarning(bookmarkLog) << "The previously remembered output folder could not be forgotten";
    co_return false;
}

std::optional<QString> OutputDirectoryBookmark::restore() const
{
    const std::optional<PreferenceValue> stored = m_store->value(kKey);
    if (!stored || !std::holds_alternative<QString>(*stored))
        return std::nullopt;
    const QString& path = std::get<QString>(*stored);
    // The folder may have been deleted since it was saved, so it is looked up at each restore.
    if (!QDir::isAbsolutePath(path) || !isDirectory(path))
        return std::nullopt;
    return path;
}

} // namespace dorvalink::platform

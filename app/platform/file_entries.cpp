/*
 * Asks lstat and stat about QString paths; a failed call counts as false whatever the reason, so
 * an entry in an unsearchable folder looks absent.
 */
#include "platform/file_entries.h"

#include <QFile>

#include <sys/stat.h>

namespace dorvalink::platform {

bool entryExists(const QString& path)
{
    struct stat status {};
    return ::lstat(nativePath(path).constData(), &status) == 0;
}

bool isDirectory(const QString& path)
{
    struct stat status {};
    return ::stat(nativePath(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

} // namespace dorvalink::platform

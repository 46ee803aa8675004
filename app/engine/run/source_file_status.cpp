/*
 * Queries a source file's type, size and modification time with one stat call and builds the error
 * used when a source cannot be used.
 */
#include "engine/run/source_file_status.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace dorvalink::engine {

FileSystemError sourceFileError(const QString& what, const QString& path, std::optional<int> code)
{
    return FileSystemError(QStringLiteral("%1, path = '%2'").arg(what, path), code);
}

SourceFileStatus sourceFileStatusOf(const QString& path)
{
    struct stat info {};
    // A directory does not fail here; it comes back with regular set to false.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        throw sourceFileError(QStringLiteral("Cannot read PDF input"), path, errno);
    // Seconds and nanoseconds become one number: 12 s and 5 ns give 12000000005.
    return SourceFileStatus{S_ISREG(info.st_mode), std::int64_t(info.st_size),
                            std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

} // namespace dorvalink::engine

/*
 * Turns a path into a stamp or into the whole file's bytes, provided it names a usable font file.
 * usableFontFileStamp and readFontFile apply the same extension test and share stampOf, so they
 * agree on what is usable. An unusable path gives none, while readFontFile throws for a file that
 * exists but cannot be read whole.
 */
#include "engine/fonts/font_file_reader.h"

#include "common/errors.h"
#include "common/file_descriptor.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvalink::engine {
namespace {

std::optional<FontFileStamp> stampOf(const struct stat& status)
{
    if (!S_ISREG(status.st_mode) || status.st_size < 0 || status.st_size > kMaxFontFileBytes)
        return std::nullopt;
    // Seconds and nanoseconds are joined into one number: 2 s and 5 ns give 2000000005.
    return FontFileStamp{std::int64_t(status.st_size),
                         std::int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

FileSystemError readFailure(const QString& path, int error)
{
    return FileSystemError(QStringLiteral("Cannot read font file, path = '%1' (%2)")
                               .arg(path, QString::fromLocal8Bit(std::strerror(error))),
                           error);
}

} // namespace

bool hasFontFileExtension(const QString& path)
{
    return path.endsWith(QStringLiteral(".ttf"), Qt::CaseInsensitive)
        || path.endsWith(QStringLiteral(".otf"), Qt::CaseInsensitive)
        || path.endsWith(QStringLiteral(".ttc"), Qt::CaseInsensitive);
}

std::optional<FontFileStamp> usableFontFileStamp(const QString& path)
{
    if (path.isEmpty() || !hasFontFileExtension(path))
        return std::nullopt;
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return stampOf(status);
}

bool isUsableFontFile(const QString& path) { return usableFontFileStamp(path).has_value(); }

std::optional<FontFileBytes> readFontFile(const QString& path)
{
    if (path.isEmpty() || !hasFontFileExtension(path))
        return std::nullopt;
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, which the fstat
    // check below then turns away.
    const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        // Nothing at the path counts as a missing font. Other errors, such as denied permission,
        // are thrown.
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        throw readFailure(path, errno);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        throw readFailure(path, errno);
    const auto stamp = stampOf(status);
    if (!stamp)
        return std::nullopt;

    // Read at most one byte more than the size seen, so a file that grows meanwhile cannot run on.
    QByteArray bytes(qsizetype(stamp->size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            // A signal interrupted the read before it delivered data, so it is repeated from the
            // same position.
            if (errno == EINTR)
                continue;
            throw readFailure(path, errno);
        }
        if (got == 0)
            break;
        filled += got;
    }
    // For a stamp of 100 bytes the buffer holds 101: a file that grew fills all 101 and one that
    // shrank ends below 100, and both fail here.
    if (filled != stamp->size)
        throw FileSystemError(QStringLiteral("Font file changed while being read, path = '%1'").arg(path));
    bytes.truncate(filled);
    return FontFileBytes{std::move(bytes), *stamp};
}

} // namespace dorvalink::engine

/*
 * Writes an output under a temporary name in the target's own folder and renames it into place
 * once its bytes are complete. The steps run in a fixed order: check the target, check free space,
 * create, write, close, check again, rename, flush the folder. A guard object owns the temporary
 * file throughout, so an exception at any step closes and unlinks it. Errors leave through
 * writeFileAtomically, which singles out a full disk.
 */
#include "export/atomic_write.h"

#include "common/errors.h"
#include "common/uuid.h"
#include "engine/pdf_errors.h"
#include "export/output_names.h"
#include "platform/file_entries.h"
#include "platform/no_replace_rename.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace dorvalink::exporting {
namespace {

const QString kTemporaryMarker = QStringLiteral(".dorvalink-part-");
// Free space asked for beyond the output itself: 1 MiB, so a 5 MiB file needs 6 MiB.
constexpr std::int64_t kWriteHeadroomBytes = 1024 * 1024;

int utf8Length(char32_t codePoint)
{
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// The longest prefix of `name` (whole code points) that fits in `maxBytes` of UTF-8.
QString prefixWithinBytes(const QString& name, qsizetype maxBytes)
{
    // Counts bytes as UTF-8 but advances in UTF-16 units, since the name limit is in bytes while
    // QString is cut by units.
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < name.size()) {
        // A surrogate pair is counted and kept as one step of 4 bytes and 2 units, so the cut
        // can't fall inside it.
        const bool pair = name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate();
        // A lone surrogate is written as U+FFFD, three bytes.
        const int length = pair ? 4 : utf8Length(name[i].isSurrogate() ? 0xFFFD : name[i].unicode());
        if (bytes + length > maxBytes)
            break;
        bytes += length;
        i += pair ? 2 : 1;
    }
    return name.left(i);
}

[[noreturn]] void failOutputExists(const QString& target)
{
    throw FileSystemError(QStringLiteral("Output already exists, path = '%1'").arg(target));
}

[[noreturn]] void failWrite(const QString& what, const QString& path, int osError)
{
    throw FileSystemError(QStringLiteral("%1, path = '%2'").arg(what, path), osError);
}

// Writes everything and flushes it to the disk; the answer is 0 or errno. Runs on a worker thread with a
// descriptor of its own, so that nothing the UI thread does to its descriptor can touch this one.
int writeAndSync(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    int result = 0;
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            // A signal interrupted the call before anything was written, so the same bytes are
            // tried again.
            if (errno == EINTR)
                continue;
            result = errno;
            break;
        }
        // write() may take fewer bytes than asked, so the loop goes on from where it stopped.
        data += written;
        left -= written;
    }
    // Flushed only after a complete write, so the first error is the one returned.
    if (result == 0 && ::fsync(fd) != 0)
        result = errno;
    ::close(fd);
    return result;
}

QCoro::Task<void> writeWithSync(const TemporaryOutputFile& file, const QByteArray& bytes)
{
    // The duplicate belongs to the worker, which closes it in writeAndSync; the guard still closes
    // the original.
    const int own = ::fcntl(file.fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        // Saved at once, because building the message strings could change errno.
        const int osError = errno;
        failWrite(QStringLiteral("Write PDF"), file.path, osError);
    }
    const QString path = file.path;
    const int result = co_await QtConcurrent::run(writeAndSync, own, bytes);
    if (result != 0)
        failWrite(QStringLiteral("Write PDF"), path, result);
}

// The temporary file from its exclusive creation on: closed, and removed unless it was published.
class TemporaryFileGuard {
public:
    explicit TemporaryFileGuard(QString path) : m_file{std::move(path)}
    {
        // O_EXCL makes creation fail if the name is already there, so the destructor never unlinks
        // a file that this guard did not create.
        m_file.fd = ::open(platform::nativePath(m_file.path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_file.fd < 0) {
            const int osError = errno;
            failWrite(QStringLiteral("Create temporary PDF"), m_file.path, osError);
        }
    }
    ~TemporaryFileGuard()
    {
        closeFile();
        if (!m_published)
            ::unlink(platform::nativePath(m_file.path).constData()); // a failure here is ignored
    }
    TemporaryFileGuard(const TemporaryFileGuard&) = delete;
    TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

    const TemporaryOutputFile& file() const { return m_file; }

    void close()
    {
        // Closing can report a late write error, so it is checked here, before the rename; the
        // destructor has no way to report it.
        if (closeFile() != 0) {
            const int osError = errno;
            failWrite(QStringLiteral("Write PDF"), m_file.path, osError);
        }
    }
    void markPublished() { m_published = true; }

private:
    int closeFile()
    {
        if (m_file.fd < 0)
            return 0;
        const int result = ::close(m_file.fd);
        // Reset even when close() fails, so the destructor can't close a descriptor number that
        // may have been reused by then.
        m_file.fd = -1;
        return result;
    }

    TemporaryOutputFile m_file;
    bool m_published = false;
};

// Makes a finished rename durable: the folder's entry is flushed as well. Best effort.
void syncFolder(const QString& folder)
{
    const int fd = ::open(platform::nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

QCoro::Task<void> writeThroughTemporary(const AtomicWriteOptions& options, const QByteArray& bytes,
                                        const QString& target)
{
    const QString temporary = temporarySiblingPath(target, newUuidV4());
    // An early check that spares the whole write when the name is already taken.
    if (platform::entryExists(target))
        failOutputExists(target);
    const QString folder = QFileInfo(target).absolutePath();
    const QStringList targetFolder{folder};
    QCoro::Task<void> spaceCheck = ensureFreeSpace(targetFolder, bytes.size() + kWriteHeadroomBytes, options.freeBytes);
    co_await std::move(spaceCheck);

    TemporaryFileGuard guard(temporary);
    if (options.writer)
        co_await options.writer(guard.file(), bytes);
    else
        co_await writeWithSync(guard.file(), bytes);
    // The file must be closed before it is published, as a failure here still leaves the target
    // name untouched.
    guard.close();

    // The target may have appeared while the write was suspended. This gives the clear message;
    // the no-replace rename covers the gap that remains.
    if (platform::entryExists(target))
        failOutputExists(target);
    platform::renameNoReplace(temporary, target);
    // From here on the temporary name is gone, and the guard must not unlink that path.
    guard.markPublished();
    syncFolder(folder);
}

} // namespace

QString temporarySiblingPath(const QString& target, const QString& uuid)
{
    // Without a slash, cut is -1, so the folder part is empty and the whole target is the name.
    const qsizetype cut = target.lastIndexOf(QLatin1Char('/'));
    const QString folder = target.left(cut + 1);
    const QString name = target.mid(cut + 1);
    const QString suffix = kTemporaryMarker + uuid;
    // The suffix is kept whole and only the name gives way. With a 36-character uuid the suffix
    // takes 16 + 36 = 52 bytes, which leaves 203 of 255: room for 67 Hangul syllables of 3 bytes
    // each.
    const qsizetype room = kMaxOutputNameBytes - suffix.toUtf8().size();
    return folder + prefixWithinBytes(name, room) + suffix;
}

// The parameters are taken by value so that they live in this coroutine's frame;
// writeThroughTemporary holds only references to them across its suspensions.
QCoro::Task<void> writeFileAtomically(AtomicWriteOptions options, QByteArray bytes, QString target)
{
    std::exception_ptr error;
    try {
        co_await writeThroughTemporary(options, bytes, target);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        if (engine::isOutOfSpaceError(error))
            throw engine::DiskFullException();
        std::rethrow_exception(error);
    }
}

} // namespace dorvalink::exporting

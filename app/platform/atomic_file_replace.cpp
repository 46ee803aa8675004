/*
 * Replaces a file's contents so that a reader finds either the old file or the complete new one.
 * The bytes go to a temporary file beside the target, are synced and closed, and are then renamed
 * over it. A failure up to the rename removes the temporary file and reaches the caller as an
 * exception, with the target untouched.
 */
#include "platform/atomic_file_replace.h"

#include "common/errors.h"
#include "common/file_descriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvalink::platform {

namespace {

[[noreturn]] void raise(const QString& what, const QString& path, int code)
{
    throw FileSystemError(QStringLiteral("%1 %2").arg(what, path), code);
}

void writeAll(int fd, const QByteArray& bytes, const QString& path)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            raise(QStringLiteral("Cannot write"), path, errno);
        }
        // write() may take fewer bytes than asked, so the next round continues after those already
        // written.
        done += written;
    }
}

void syncFolder(const QString& folder)
{
    const FileDescriptor dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened for syncing still has the renamed file; the rename is what counts.
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

void ensureFolder(const QString& folder)
{
    // An existing folder keeps its permissions; only one created here is limited to its owner.
    if (QFileInfo(folder).isDir())
        return;
    if (!QDir().mkpath(folder))
        raise(QStringLiteral("Cannot create the folder"), folder, EIO);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

void replaceFileAtomically(const QString& path, const QByteArray& bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    ensureFolder(folder);
    static std::atomic<quint64> sequence{0};
    // The process id separates processes and the counter separates calls, as in
    // "a.json.tmp-4711-1" and "a.json.tmp-4711-2". Staying in the target's folder matters because
    // rename() does not work across file systems.
    const QString temporary = path + QStringLiteral(".tmp-%1-%2").arg(::getpid()).arg(++sequence);
    const QByteArray temporaryName = QFile::encodeName(temporary);

    // O_EXCL refuses a name that already exists. The replaced file takes on the 0600 mode,
    // whatever mode the old one had.
    FileDescriptor file(::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (file.get() < 0)
        raise(QStringLiteral("Cannot create"), temporary, errno);
    try {
        writeAll(file.get(), bytes, temporary);
        // Must come before the rename, or a crash could leave the target's name on data that never
        // reached the disk.
        if (::fsync(file.get()) != 0)
            raise(QStringLiteral("Cannot sync"), temporary, errno);
        if (file.close() != 0)
            raise(QStringLiteral("Cannot close"), temporary, errno);
        if (::rename(temporaryName.constData(), QFile::encodeName(path).constData()) != 0)
            raise(QStringLiteral("Cannot rename onto"), path, errno);
    } catch (...) {
        ::unlink(temporaryName.constData());
        throw;
    }
    syncFolder(folder);
}

} // namespace dorvalink::platform

/*
 * Writes bytes to a uniquely named sibling file, flushes and closes it, then renames it to the
 * target with a call that refuses an existing name. Failed system calls go through one helper that
 * turns errno into an exception, and the writer's catch block removes the temporary file before
 * rethrowing. The order matters: the target name appears only once the full content has been
 * flushed.
 */
#include "output_file.h"

#include "common/errors.h"
#include "common/uuid.h"
#include "engine/pdf_errors.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace dorvalink::tools {
namespace {

[[noreturn]] void fail(const QString& what, const QString& path, int code)
{
    if (engine::isOutOfSpaceErrorCode(code))
        throw engine::DiskFullException();
    throw FileSystemError(QStringLiteral("%1, path = '%2'").arg(what, path), code);
}

void writeAll(int fd, const QByteArray& bytes, const QString& path)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // A signal stopped the call before any byte went out, so `done` is still right and the
        // same range is tried again.
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            fail(QStringLiteral("Cannot write"), path, errno);
        // A short write is normal: if 4096 of 10000 bytes went out, the next call asks for 5904
        // from offset 4096.
        done += wrote;
    }
    if (::fsync(fd) != 0)
        fail(QStringLiteral("Cannot flush"), path, errno);
}

// A no-replace rename; where the file system refuses the flag, a hard link and an unlink do the same.
void renameWithoutReplace(const QByteArray& from, const QByteArray& to, const QString& target)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return;
    // link also fails with EEXIST on a taken name, so the fallback keeps the no-replace rule;
    // errno below then comes from link.
    if (errno == EINVAL || errno == ENOSYS) {
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return;
        }
    }
    fail(errno == EEXIST ? QStringLiteral("Output already exists") : QStringLiteral("Cannot publish"), target, errno);
}

} // namespace

void writeOutputFile(const QString& target, const QByteArray& bytes)
{
    const QString temporary = target + QStringLiteral(".dorvalink-part-") + newUuidV4();
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        fail(QStringLiteral("Cannot create"), temporary, errno);
    bool open = true;
    try {
        writeAll(fd, bytes, temporary);
        // Cleared before close, since Linux frees the descriptor even when close fails and the
        // catch block must not close it again.
        open = false;
        if (::close(fd) != 0)
            fail(QStringLiteral("Cannot close"), temporary, errno);
        renameWithoutReplace(temporaryName, QFile::encodeName(target), target);
    } catch (...) {
        if (open)
            ::close(fd);
        ::unlink(temporaryName.constData());
        throw;
    }
}

} // namespace dorvalink::tools

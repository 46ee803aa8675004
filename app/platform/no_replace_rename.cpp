#include "platform/no_replace_rename.h"

#include "common/errors.h"
#include "platform/file_entries.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace dorvalink::platform {
namespace {

[[noreturn]] void failFinalize(const QString& target, int osError)
{
    throw FileSystemError(QStringLiteral("Finalize PDF, path = '%1'").arg(target), osError);
}

// File systems without RENAME_NOREPLACE (some network and FUSE mounts) answer EINVAL; a kernel without
// renameat2 answers ENOSYS.
bool flagRefused(int osError) { return osError == EINVAL || osError == ENOSYS || osError == EOPNOTSUPP; }

} // namespace

void renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = nativePath(from);
    const QByteArray target = nativePath(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return;
    const int renameError = errno;
    if (!flagRefused(renameError))
        failFinalize(to, renameError);

    // link() never replaces an existing name either. Once the new name exists the output is published;
    // the old name is only the temporary one, so failing to remove it is not a failure of the output.
    if (::link(source.constData(), target.constData()) != 0)
        failFinalize(to, errno);
    ::unlink(source.constData());
}

} // namespace dorvalink::platform

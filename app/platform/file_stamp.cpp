/*
 * Takes size and time from a single stat call, so both describe one moment.
 */
#include "platform/file_stamp.h"

#include "platform/file_entries.h"

#include <sys/stat.h>

namespace dorvalink::platform {

std::optional<FileStamp> readFileStamp(const QString& path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(nativePath(path).constData(), &info) != 0)
        return std::nullopt;
    // Nanoseconds are cut, not rounded: 5 s and 1,999 ns give 5,000,001.
    return FileStamp{std::int64_t(info.st_size),
                     std::int64_t(info.st_mtim.tv_sec) * 1'000'000 + info.st_mtim.tv_nsec / 1'000};
}

} // namespace dorvalink::platform

#pragma once

// What tells one version of a file from another without reading it: its size and its modification time
// in microseconds (QFileInfo only knows milliseconds, and two saves within one millisecond happen).

#include <QString>

#include <cstdint>
#include <optional>

namespace dorvalink::platform {

struct FileStamp {
    std::int64_t size = 0;
    std::int64_t modifiedMicros = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path` (links followed); none when it cannot be stat'ed.
std::optional<FileStamp> readFileStamp(const QString& path);

} // namespace dorvalink::platform

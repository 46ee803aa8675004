#pragma once

// A source file as it is on disk at one moment: whether it is a plain file, its size and its modification
// time in nanoseconds. A kept copy or parse of the file is current while these stay the same.

#include "common/errors.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace dorvalink::engine {

struct SourceFileStatus {
    bool regular = false;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;

    bool operator==(const SourceFileStatus&) const = default;
};

// The error of a source file that cannot be used: "<what>, path = '<path>'", with the system's code.
FileSystemError sourceFileError(const QString& what, const QString& path, std::optional<int> code = std::nullopt);

// The file's status now; FileSystemError "Cannot read PDF input" when the path cannot be queried.
SourceFileStatus sourceFileStatusOf(const QString& path);

} // namespace dorvalink::engine

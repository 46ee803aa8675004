#pragma once

// Reading the backup file the user picked. The file may change between the size check and the read, so
// the read itself is capped: a file that grew gets the size message instead of filling memory.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace dorvalink::backup {

// The chooser's size when it gave one of at least 1 byte, else the file's length, else 0 when the length
// cannot be read.
std::int64_t pickedFileSize(const QString& path, std::int64_t chooserSize);

// At most 16 MiB + 1 bytes of the file (one byte past the limit is enough to refuse it). Raises
// FileSystemError when the file cannot be opened or read.
QByteArray readPickedFileBytes(const QString& path);

} // namespace dorvalink::backup

#pragma once

// Reads font files named by the user's data. A path from a stored or imported recipe may name anything:
// a FIFO, a device such as /dev/zero, or a huge file. Only regular files with a font extension and at most
// 256 MiB count as font files; anything else is treated as a missing font.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace dorvalink::engine {

inline constexpr std::int64_t kMaxFontFileBytes = 256LL * 1024 * 1024;

// ".ttf", ".otf" or ".ttc" in any case.
bool hasFontFileExtension(const QString& path);

// Size and modification time of a usable font file, which tell a changed file from the one read before.
struct FontFileStamp {
    std::int64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FontFileStamp&) const = default;
};

// The stamp of the file when it is a usable font file (links followed), else none. Never blocks.
std::optional<FontFileStamp> usableFontFileStamp(const QString& path);
bool isUsableFontFile(const QString& path);

struct FontFileBytes {
    QByteArray bytes;
    FontFileStamp stamp;
};

// The whole file when it is a usable font file, else none. The checks are made on the opened file, so a
// path swapped for a FIFO after a check cannot block the read. Throws FileSystemError when a file that is
// there cannot be read (no permission, an I/O error, a size that changes while it is read).
std::optional<FontFileBytes> readFontFile(const QString& path);

} // namespace dorvalink::engine

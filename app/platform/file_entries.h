#pragma once

#include <QString>

namespace dorvalink::platform {

// Whether anything at all sits at the path: a file, a folder, a symbolic link (also a dangling one) or
// any other entry. Names that an output must not take are tested with this, never with a check that
// follows links.
bool entryExists(const QString& path);

// Whether the path names a folder (following links).
bool isDirectory(const QString& path);

// The path in the file system's own encoding, NUL-terminated.
QByteArray nativePath(const QString& path);

} // namespace dorvalink::platform

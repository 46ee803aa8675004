#pragma once

#include <QByteArray>
#include <QString>

namespace dorvalink::platform {

// Replaces the file at `path` with `bytes` so that a reader, or the next start after a crash or power
// loss, finds either the old file or the new one whole: the bytes go to a private sibling, are flushed
// and synced to disk, and the sibling is renamed over the file; the folder is synced after the rename.
// Missing parent folders are created (owner-only). Raises FileSystemError; the old file is then untouched.
void replaceFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace dorvalink::platform

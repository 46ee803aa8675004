#pragma once

#include <QString>

namespace dorvalink::platform {

// Moves `from` to `to` only when nothing exists at `to`: an existing entry is never replaced. Uses
// renameat2 with RENAME_NOREPLACE; where the file system refuses that flag, a hard link to the new name
// followed by removing the old one gives the same guarantee. Fails with a FileSystemError "Finalize PDF"
// carrying errno.
void renameNoReplace(const QString& from, const QString& to);

} // namespace dorvalink::platform

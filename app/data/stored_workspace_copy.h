#pragma once

// A copy of the stored workspace exactly as the preferences hold it, kept before values that could not be
// read are overwritten: whatever they hold stays with the user, to be mended by hand or by a later version.

#include "platform/preferences_store.h"

#include <QString>

namespace dorvalink::data {

// Writes every workspace key the store holds, with its value as stored (text, flag or number), into a new
// owner-only JSON file "workspace-unread-<stamp>.json" in `folder` (never replacing a file: a name in use
// gets "-2", "-3" …). Gives the file's path; raises FileSystemError when it cannot be written.
QString keepStoredWorkspaceCopy(const platform::PreferencesStore& store, const QString& folder, const QString& stamp);

} // namespace dorvalink::data

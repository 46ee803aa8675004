#pragma once

// workspace.json: the bundle's contacts and groups sorted by id (members and children sorted too), its
// recipes in order, and for a full bundle the task and the last settings. No font paths are written.

#include "common/json.h"
#include "data/workspace_bundle.h"

namespace dorvalink::backup {

Json workspaceBundleToJson(const data::WorkspaceBundle& bundle);

// Reads workspace.json as a bundle of `kind`. Missing or malformed lists and group fields are FormatErrors
// with the backup's messages; a value of the wrong JSON type where an object or a boolean belongs is a
// TypeError, as in the record readers. The library is built as read, memberships unchecked: validation
// judges them. A share bundle ignores any task and last settings.
data::WorkspaceBundle workspaceBundleFromJson(const Json& json, data::WorkspaceBackupKind kind);

} // namespace dorvalink::backup

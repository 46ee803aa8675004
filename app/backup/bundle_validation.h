#pragma once

#include "data/workspace_bundle.h"

namespace dorvalink::backup {

inline constexpr qsizetype kMaxBundleContacts = 100'000;
inline constexpr qsizetype kMaxBundleGroups = 10'000;
inline constexpr qsizetype kMaxBundlePresets = 10'000;
inline constexpr qsizetype kMaxBundleTaskIds = 20;

// Checks a bundle's limits and integrity before it is written and after it is read; raises the FormatError
// of the first check that fails (the settings reader's own message for bad recipe settings). Lengths count
// code points of the untrimmed texts. Linear in the size of the bundle; the group graph is walked with an
// explicit stack, so any depth of nesting is fine.
void validateWorkspaceBundle(const data::WorkspaceBundle& bundle);

} // namespace dorvalink::backup

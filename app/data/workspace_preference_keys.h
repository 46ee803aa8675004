#pragma once

// The preference keys under which the workspace is stored, and their value kinds.

#include <QLatin1String>

#include <array>

namespace dorvalink::data {

// Text: {"book": library, "task": [contact ids]}.
inline constexpr QLatin1String kContactLibraryKey{"contact_library_v1"};
// Boolean, set once the library key was seeded or found; only its presence is read.
inline constexpr QLatin1String kSamplesInitializedKey{"workspace.samples_initialized.v1"};
// Text: the stored recipes (SavedPresets JSON).
inline constexpr QLatin1String kPresetsKey{"workspace_presets_v1"};
// Text: id of the active recipe; absent when none is active.
inline constexpr QLatin1String kActivePresetIdKey{"workspace_active_preset_id_v1"};
// Text: the recovery record of a workspace commit in progress.
inline constexpr QLatin1String kRestoreRecoveryKey{"workspace_restore_recovery_v1"};
// Text: the last chosen output folder.
inline constexpr QLatin1String kLastOutputDirectoryKey{"last_output_directory"};
// Text: the folder of the first PDF last picked.
inline constexpr QLatin1String kLastPdfDirectoryKey{"last_pdf_directory"};
// Integer: the last colour chosen on the colour wheel, 0xRRGGBB.
inline constexpr QLatin1String kLastColorWheelRgbKey{"last_color_wheel_rgb"};

// The eight workspace keys, in the order an installation is tested for use.
inline constexpr std::array<QLatin1String, 8> kWorkspacePreferenceKeys{
    kSamplesInitializedKey, kContactLibraryKey,      kRestoreRecoveryKey,  kPresetsKey,
    kActivePresetIdKey,     kLastOutputDirectoryKey, kLastPdfDirectoryKey, kLastColorWheelRgbKey,
};

} // namespace dorvalink::data

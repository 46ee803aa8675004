#pragma once

// The host channel the workspace asks about the output folder.

namespace dorvalink::workspace {

inline constexpr auto kFolderPickerChannel = "com.kestrowline.app/folder_picker";

} // namespace dorvalink::workspace

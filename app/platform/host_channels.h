#pragma once

// The names of the two method channels between the app and its host.

namespace dorvalink::platform {

// "play" with a WAV file's bytes, "stop".
inline constexpr auto kCompletionSoundChannel = "com.kestrowline.app/completion_sound";
// "choosePdfFiles", "chooseDirectory", "restoreOutputDirectory".
inline constexpr auto kFolderPickerChannel = "com.kestrowline.app/folder_picker";

} // namespace dorvalink::platform

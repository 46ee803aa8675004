#pragma once

// The names of the two method channels between the app and its host.

namespace dorvalink::platform {

// "play" with a WAV file's bytes, "stop".
inline constexpr auto kCompletionSoundChannel = "com.kestrowline.app/completion_sound";
inline constexpr auto kFolderPickerChannel = "com.kestrowline.app/folder_picker";
// The folder picker's methods.
inline constexpr auto kChoosePdfFilesMethod = "choosePdfFiles";
inline constexpr auto kChooseDirectoryMethod = "chooseDirectory";
inline constexpr auto kRestoreOutputDirectoryMethod = "restoreOutputDirectory";

} // namespace dorvalink::platform

/*
 * Connects the two host objects to their channels. Missing services get their defaults first; then
 * each host moves into its handler as a shared pointer, so it lives as long as a copy of that
 * handler does. A call passes the window guard before its host sees it.
 */
#include "platform/host_channel_handlers.h"

#include "platform/completion_sound_host.h"
#include "platform/folder_picker_host.h"
#include "platform/host_channels.h"
#include "platform/shared_preferences.h"

namespace dorvalink::platform {

namespace {

// The window is checked once, at the start; a call already handed on is not stopped here when the
// window goes away.
QCoro::Task<MethodReply> answerWhileWindowExists(QPointer<QWidget> window, MethodHandler handler, MethodCall call)
{
    if (!window)
        co_return MethodReply::error(QStringLiteral("WINDOW_UNAVAILABLE"), QStringLiteral("Window unavailable"));
    co_return co_await handler(std::move(call));
}

// The handler is copied into the call's frame, so what it holds lives until the call is answered.
MethodHandler guardedByWindow(QPointer<QWidget> window, MethodHandler handler)
{
    return [window, handler](MethodCall call) { return answerWhileWindowExists(window, handler, std::move(call)); };
}

// The sound host answers at once, while a handler has to return a task; this wraps the ready reply
// in one.
QCoro::Task<MethodReply> answered(MethodReply reply)
{
    co_return reply;
}

} // namespace

void installHostChannelHandlers(HostServices services, ChannelRegistry& registry)
{
    const QPointer<QWidget> window = services.mainWindow;
    std::shared_ptr<FileDialogs> dialogs = services.dialogs;
    // The lambda reads the QPointer at each dialog, so a destroyed window gives null, not a
    // dangling parent.
    if (!dialogs)
        dialogs = std::make_shared<QtFileDialogs>([window]() -> QWidget* { return window; });
    std::shared_ptr<PreferencesStore> preferences = services.preferences ? services.preferences : sharedPreferences();
    auto folderPicker = std::make_shared<FolderPickerHost>(dialogs, OutputDirectoryBookmark(preferences));
    // An empty factory is replaced here because CompletionSoundHost calls its factory without
    // checking it.
    auto sound = std::make_shared<CompletionSoundHost>(services.soundOutput ? services.soundOutput
                                                                             : SoundOutputFactory(makeAudioSinkOutput));

    registry.setHandler(QString::fromLatin1(kFolderPickerChannel),
                        guardedByWindow(window, [folderPicker](MethodCall call) {
                            return folderPicker->handle(std::move(call));
                        }));
    registry.setHandler(QString::fromLatin1(kCompletionSoundChannel),
                        guardedByWindow(window, [sound](MethodCall call) { return answered(sound->handle(call)); }));
}

} // namespace dorvalink::platform

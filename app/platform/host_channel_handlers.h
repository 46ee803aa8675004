#pragma once

// Installs the host's handlers of both method channels on a registry, in this process: the folder picker
// (PDF chooser, output-folder chooser, its remembered folder) and the completion sound. The program calls
// it once its main window exists. Both answer "WINDOW_UNAVAILABLE" once the window is gone.

#include "platform/file_dialogs.h"
#include "platform/method_channel.h"
#include "platform/preferences_store.h"
#include "platform/sound_output.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace dorvalink::platform {

struct HostServices {
    QPointer<QWidget> mainWindow;
    std::shared_ptr<FileDialogs> dialogs;           // none: Qt's dialogs, window-modal on the main window
    std::shared_ptr<PreferencesStore> preferences; // none: the process's store
    SoundOutputFactory soundOutput;                 // none: the default audio output
};

void installHostChannelHandlers(HostServices services, ChannelRegistry& registry = ChannelRegistry::instance());

} // namespace dorvalink::platform

#pragma once

// One sound on the system's default audio output. Made per sound; it keeps its samples while it plays.

#include "platform/wav_sound.h"

#include <functional>
#include <memory>

namespace dorvalink::platform {

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Starts playing the sound once; false when it did not start (no audio device, a format the device
    // refuses).
    virtual bool start() = 0;
    virtual void stop() = 0;
};

using SoundOutputFactory = std::function<std::unique_ptr<SoundOutput>(PcmSound sound)>;

// Plays through QAudioSink on the default output device.
std::unique_ptr<SoundOutput> makeAudioSinkOutput(PcmSound sound);

} // namespace dorvalink::platform

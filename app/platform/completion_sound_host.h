#pragma once

// The host's side of the completion-sound channel. At most one sound exists: "play" with the bytes of a
// WAV file stops the sound before it and plays the new one once; "stop" ends the sound and drops it. A
// sound that ended on its own stays until the next "play" or "stop".

#include "platform/method_channel.h"
#include "platform/sound_output.h"

#include <memory>

namespace dorvalink::platform {

class CompletionSoundHost {
public:
    explicit CompletionSoundHost(SoundOutputFactory makeOutput = makeAudioSinkOutput);

    MethodReply handle(const MethodCall& call);

private:
    MethodReply play(const QByteArray& bytes);
    void stopCurrent();

    SoundOutputFactory m_makeOutput;
    std::unique_ptr<SoundOutput> m_current;
};

} // namespace dorvalink::platform

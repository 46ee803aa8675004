#pragma once

// Reads the bytes of a WAV file into PCM samples that an audio output can play. The bytes may come from
// anywhere, so every size and offset is checked before it is used.

#include <QAudioFormat>
#include <QByteArray>
#include <QString>

#include <optional>

namespace dorvalink::platform {

struct PcmSound {
    QAudioFormat format;
    QByteArray samples; // whole frames only
};

struct WavReadResult {
    std::optional<PcmSound> sound;
    QString error; // why the bytes are not a playable sound (English); empty with a sound
};

// RIFF/WAVE with integer PCM of 8, 16, 24 or 32 bits (24 bits become 32) or 32-bit float samples, also in
// the extensible form. A data chunk that claims more than the file holds is read as far as it goes.
WavReadResult readWavSound(const QByteArray& bytes);

} // namespace dorvalink::platform

/*
 * Plays one PCM sound by letting a QAudioSink pull it from an in-memory buffer. start() opens the
 * buffer before it makes the sink, and stop(), which the destructor also runs, halts the sink if
 * one was made.
 */
#include "platform/sound_output.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

namespace dorvalink::platform {

namespace {

class AudioSinkOutput final : public SoundOutput {
public:
    explicit AudioSinkOutput(PcmSound sound) : m_sound(std::move(sound)) {}
    ~AudioSinkOutput() override { stop(); }

    bool start() override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return false;
        m_buffer.setData(m_sound.samples);
        if (!m_buffer.open(QIODevice::ReadOnly))
            return false;
        m_sink = std::make_unique<QAudioSink>(device, m_sound.format);
        m_sink->start(&m_buffer);
        // In pull mode QAudioSink::start() returns nothing, so a refused format or device shows
        // only in the error or a stopped state.
        return m_sink->error() == QAudio::NoError && m_sink->state() != QAudio::StoppedState;
    }

    void stop() override
    {
        if (m_sink)
            m_sink->stop();
    }

private:
    PcmSound m_sound;
    QBuffer m_buffer;
    std::unique_ptr<QAudioSink> m_sink; // declared after the buffer it reads: it goes first
};

} // namespace

std::unique_ptr<SoundOutput> makeAudioSinkOutput(PcmSound sound)
{
    return std::make_unique<AudioSinkOutput>(std::move(sound));
}

} // namespace dorvalink::platform

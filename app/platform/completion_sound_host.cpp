/*
 * Turns the channel calls "play" and "stop" into operations on one owned output, which is stopped
 * before another takes its place.
 */
#include "platform/completion_sound_host.h"

namespace dorvalink::platform {

namespace {

const QString kAudioPlayFailed = QStringLiteral("AUDIO_PLAY_FAILED");

} // namespace

CompletionSoundHost::CompletionSoundHost(SoundOutputFactory makeOutput) : m_makeOutput(std::move(makeOutput)) {}

MethodReply CompletionSoundHost::handle(const MethodCall& call)
{
    if (call.method == QLatin1String("stop")) {
        stopCurrent();
        m_current.reset();
        return MethodReply::success();
    }
    // A "play" without a byte array falls through to notImplemented, and a running sound goes on.
    if (call.method == QLatin1String("play") && call.arguments.metaType().id() == QMetaType::QByteArray)
        return play(call.arguments.toByteArray());
    return MethodReply::notImplemented();
}

MethodReply CompletionSoundHost::play(const QByteArray& bytes)
{
    // Stopping comes before parsing, so bytes that are no readable WAV still silence the running
    // sound.
    stopCurrent();
    WavReadResult read = readWavSound(bytes);
    if (!read.sound) // the old sound stays, stopped
        return MethodReply::error(kAudioPlayFailed, read.error);
    m_current = m_makeOutput(std::move(*read.sound));
    // An output that fails to start stays in m_current until the next call stops and replaces or
    // drops it.
    if (!m_current->start())
        return MethodReply::error(kAudioPlayFailed, QStringLiteral("Could not play completion sound"));
    return MethodReply::success();
}

void CompletionSoundHost::stopCurrent()
{
    if (m_current)
        m_current->stop();
}

} // namespace dorvalink::platform

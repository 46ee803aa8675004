#pragma once

// The sound that ends a fully successful export. The app never plays it itself: it sends the sound file's
// bytes to the host, which owns the audio player. Every failure on the way is swallowed, the sound is
// optional.

#include "platform/host_channels.h"
#include "platform/method_channel.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace dorvalink::shell {

using platform::kCompletionSoundChannel;
inline constexpr auto kCompletionSoundAsset = "assets/audio/vessa_dorvalink.wav";

// Owned by the export progress dialog; once silenced (the dialog went away) it never plays again.
class CompletionSound {
public:
    bool silenced() const { return m_silenced; }
    void silence() { m_silenced = true; }

private:
    bool m_silenced = false;
};

// Loads an asset of the app bundle by its asset name ("assets/..."); throws when it is missing.
using AssetLoader = std::function<QCoro::Task<QByteArray>(QString assetName)>;

QCoro::Task<QByteArray> loadBundledAsset(QString assetName);

QCoro::Task<void> playCompletionSound(std::shared_ptr<CompletionSound> sound,
                                      platform::MethodChannel channel = platform::MethodChannel(kCompletionSoundChannel),
                                      AssetLoader loadAsset = loadBundledAsset);

QCoro::Task<void> stopCompletionSound(std::shared_ptr<CompletionSound> sound,
                                      platform::MethodChannel channel = platform::MethodChannel(kCompletionSoundChannel));

} // namespace dorvalink::shell

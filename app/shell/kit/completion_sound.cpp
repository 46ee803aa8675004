#include "shell/kit/completion_sound.h"

#include "common/errors.h"

#include <QFile>

namespace dorvalink::shell {

QCoro::Task<QByteArray> loadBundledAsset(QString assetName)
{
    QFile file(QStringLiteral(":/") + assetName);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("Missing asset: ") + assetName);
    co_return file.readAll();
}

QCoro::Task<void> playCompletionSound(std::shared_ptr<CompletionSound> sound, platform::MethodChannel channel,
                                      AssetLoader loadAsset)
{
    if (sound->silenced())
        co_return;
    try {
        const QByteArray bytes = co_await loadAsset(QString::fromLatin1(kCompletionSoundAsset));
        // The dialog may have closed while the asset was loading.
        if (sound->silenced())
            co_return;
        co_await channel.invokeMethod(QStringLiteral("play"), QVariant(bytes));
    } catch (...) {
        // Optional feature: a missing asset, an absent host handler or an audio failure stays silent.
    }
}

QCoro::Task<void> stopCompletionSound(std::shared_ptr<CompletionSound> sound, platform::MethodChannel channel)
{
    sound->silence();
    try {
        co_await channel.invokeMethod(QStringLiteral("stop"));
    } catch (...) {
    }
}

} // namespace dorvalink::shell

// The method-channel layer, the completion sound and the system opener, against a fake host.
#include "common/errors.h"
#include "platform/method_channel.h"
#include "shell/kit/completion_sound.h"
#include "shell/kit/system_opener.h"
#include "support/run_task.h"

#include <QPoint>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::platform;
using namespace dorvalink::shell;
using dorvalink::test::runTask;

namespace {

// The host's side of the completion-sound channel, as the host shell answers it.
struct FakeSoundHost {
    bool windowAlive = true;
    bool bytesUnreadable = false;
    bool playerWontStart = false;
    QStringList log;
    QByteArray lastBytes;

    MethodHandler handler()
    {
        return [this](MethodCall call) -> QCoro::Task<MethodReply> {
            co_return answer(call);
        };
    }

    MethodReply answer(const MethodCall& call)
    {
        if (!windowAlive)
            return MethodReply::error(QStringLiteral("WINDOW_UNAVAILABLE"), QStringLiteral("Window unavailable"));
        if (call.method == QLatin1String("stop")) {
            log << QStringLiteral("stop");
            return MethodReply::success();
        }
        if (call.method == QLatin1String("play") && call.arguments.metaType().id() == QMetaType::QByteArray) {
            log << QStringLiteral("play");
            lastBytes = call.arguments.toByteArray();
            if (bytesUnreadable)
                return MethodReply::error(QStringLiteral("AUDIO_PLAY_FAILED"), QStringLiteral("The file is not audio"));
            if (playerWontStart)
                return MethodReply::error(QStringLiteral("AUDIO_PLAY_FAILED"),
                                          QStringLiteral("Could not play completion sound"));
            return MethodReply::success();
        }
        return MethodReply::notImplemented();
    }
};

struct SoundFixture : ::testing::Test {
    ChannelRegistry registry;
    FakeSoundHost host;
    MethodChannel channel{QString::fromLatin1(kCompletionSoundChannel), &registry};

    void SetUp() override { registry.setHandler(channel.name(), host.handler()); }
};

} // namespace

TEST_F(SoundFixture, RepliesRoundTripAsValuesErrorsAndMissingImplementations)
{
    registry.setHandler(QStringLiteral("test/echo"), [](MethodCall call) -> QCoro::Task<MethodReply> {
        if (call.method == QLatin1String("echo"))
            co_return MethodReply::success(call.arguments);
        if (call.method == QLatin1String("fail"))
            co_return MethodReply::error(QStringLiteral("BAD_THING"), QStringLiteral("It broke"));
        co_return MethodReply::notImplemented();
    });
    const MethodChannel echo(QStringLiteral("test/echo"), &registry);

    const QVariantMap arguments{{QStringLiteral("title"), QStringLiteral("PDF 추가")},
                                {QStringLiteral("list"), QVariantList{1, 2.5, QByteArray("\x00\x01", 2)}}};
    EXPECT_EQ(runTask(echo.invokeMethod(QStringLiteral("echo"), arguments)), QVariant(arguments));

    try {
        runTask(echo.invokeMethod(QStringLiteral("fail")));
        FAIL() << "an error answer must throw";
    } catch (const PlatformException& error) {
        EXPECT_EQ(error.code(), QStringLiteral("BAD_THING"));
        EXPECT_EQ(error.message(), QStringLiteral("It broke"));
        EXPECT_FALSE(error.details().isValid());
    }
    EXPECT_THROW(runTask(echo.invokeMethod(QStringLiteral("other"))), MissingPluginException);
    EXPECT_THROW(runTask(MethodChannel(QStringLiteral("test/nobody"), &registry).invokeMethod(QStringLiteral("x"))),
                 MissingPluginException);
    EXPECT_THROW(runTask(echo.invokeMethod(QStringLiteral("echo"), QVariantList{QPoint(1, 2)})), ArgumentError);
}

TEST_F(SoundFixture, HostAnswersPlayWithoutBytesAndUnknownMethodsAsNotImplemented)
{
    EXPECT_THROW(runTask(channel.invokeMethod(QStringLiteral("play"), QStringLiteral("not bytes"))),
                 MissingPluginException);
    EXPECT_THROW(runTask(channel.invokeMethod(QStringLiteral("pause"))), MissingPluginException);
    host.windowAlive = false;
    try {
        runTask(channel.invokeMethod(QStringLiteral("anything")));
        FAIL();
    } catch (const PlatformException& error) {
        EXPECT_EQ(error.code(), QStringLiteral("WINDOW_UNAVAILABLE"));
        EXPECT_EQ(error.message(), QStringLiteral("Window unavailable"));
    }
}

TEST_F(SoundFixture, PlaySendsTheBundledWavByteForByte)
{
    const QByteArray asset = runTask(loadBundledAsset(QString::fromLatin1(kCompletionSoundAsset)));
    ASSERT_TRUE(asset.startsWith("RIFF"));
    ASSERT_EQ(asset.mid(8, 4), QByteArray("WAVE"));

    auto sound = std::make_shared<CompletionSound>();
    runTask(playCompletionSound(sound, channel));
    runTask(playCompletionSound(sound, channel));
    runTask(stopCompletionSound(sound, channel));
    EXPECT_EQ(host.log, (QStringList{"play", "play", "stop"}));
    EXPECT_EQ(host.lastBytes, asset);

    // Once stopped, the same sound never plays again.
    runTask(playCompletionSound(sound, channel));
    EXPECT_EQ(host.log.size(), 3);
}

TEST_F(SoundFixture, ASoundSilencedWhileTheAssetLoadsSendsNothing)
{
    auto sound = std::make_shared<CompletionSound>();
    auto silencingLoader = [sound](QString name) -> QCoro::Task<QByteArray> {
        sound->silence();
        co_return co_await loadBundledAsset(name);
    };
    runTask(playCompletionSound(sound, channel, silencingLoader));
    EXPECT_TRUE(host.log.isEmpty());
}

TEST_F(SoundFixture, EveryFailureOfTheSoundIsSwallowed)
{
    auto sound = std::make_shared<CompletionSound>();
    host.bytesUnreadable = true;
    EXPECT_NO_THROW(runTask(playCompletionSound(sound, channel)));
    host.bytesUnreadable = false;
    host.playerWontStart = true;
    EXPECT_NO_THROW(runTask(playCompletionSound(sound, channel)));
    host.windowAlive = false;
    EXPECT_NO_THROW(runTask(playCompletionSound(sound, channel)));
    EXPECT_NO_THROW(runTask(stopCompletionSound(std::make_shared<CompletionSound>(), channel)));

    auto missingAsset = [](QString) -> QCoro::Task<QByteArray> { throw StateError(QStringLiteral("gone")); co_return {}; };
    EXPECT_NO_THROW(runTask(playCompletionSound(std::make_shared<CompletionSound>(), channel, missingAsset)));

    registry.removeHandler(channel.name());
    EXPECT_NO_THROW(runTask(playCompletionSound(std::make_shared<CompletionSound>(), channel)));
    EXPECT_NO_THROW(runTask(stopCompletionSound(std::make_shared<CompletionSound>(), channel)));
}

namespace {

struct RecordedRun {
    QString program;
    QStringList arguments;
};

ProcessRunner recordingRunner(std::vector<RecordedRun>& runs, int exitCode)
{
    return [&runs, exitCode](QString program, QStringList arguments) -> QCoro::Task<int> {
        runs.push_back({program, arguments});
        co_return exitCode;
    };
}

} // namespace

TEST(SystemOpener, RefusesAnythingButPlainHttpsWithoutStartingAProcess)
{
    const char* refused[] = {
        "http://dorvalink.example/account",
        "https:///no-host",
        "https://user:secret@dorvalink.example/",
        "https://user@dorvalink.example/",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "",
    };
    for (const char* text : refused) {
        std::vector<RecordedRun> runs;
        EXPECT_FALSE(runTask(openHttpsUrlWithSystem(QUrl(QString::fromLatin1(text)), std::nullopt,
                                                     recordingRunner(runs, 0))))
            << text;
        EXPECT_TRUE(runs.empty()) << text;
    }
}

TEST(SystemOpener, RunsXdgOpenWithTheUrlAsItsOnlyArgument)
{
    std::vector<RecordedRun> runs;
    const QUrl url(QStringLiteral("https://dorvalink.example/tutorial?lang=ko&x=a b"));
    EXPECT_TRUE(runTask(openHttpsUrlWithSystem(url, std::nullopt, recordingRunner(runs, 0))));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, QStringLiteral("xdg-open"));
    EXPECT_EQ(runs[0].arguments, QStringList{url.toString(QUrl::FullyEncoded)});

    EXPECT_FALSE(runTask(openHttpsUrlWithSystem(url, std::nullopt, recordingRunner(runs, 3))));
    auto failingToStart = [](QString, QStringList) -> QCoro::Task<int> {
        throw StateError(QStringLiteral("no such program"));
        co_return 0;
    };
    EXPECT_FALSE(runTask(openHttpsUrlWithSystem(url, std::nullopt, failingToStart)));
}

TEST(SystemOpener, WindowsCallersGetPowerShellWithApostrophesDoubled)
{
    std::vector<RecordedRun> runs;
    const QUrl url(QStringLiteral("https://dorvalink.example/it's"));
    EXPECT_TRUE(runTask(openHttpsUrlWithSystem(url, true, recordingRunner(runs, 0), false)));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, QStringLiteral("powershell.exe"));
    EXPECT_EQ(runs[0].arguments,
              (QStringList{"-NoProfile", "-NonInteractive", "-Command",
                           "$ErrorActionPreference = 'Stop'; Start-Process -FilePath 'https://dorvalink.example/it''s'"}));

    // Neither the desktop opener nor Windows: nothing to run.
    EXPECT_FALSE(runTask(openHttpsUrlWithSystem(url, false, recordingRunner(runs, 0), false)));
    EXPECT_EQ(runs.size(), 1u);
}

TEST(SystemOpener, TheDefaultRunnerReportsRealExitCodes)
{
    EXPECT_EQ(runTask(runSystemProcess(QStringLiteral("true"), {})), 0);
    EXPECT_EQ(runTask(runSystemProcess(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 4")})), 4);
    EXPECT_THROW(runTask(runSystemProcess(QStringLiteral("/nonexistent/opener"), {})), StateError);
}

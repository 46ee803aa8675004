// The hand-over between two starts: the later one's link reaches the running one; a socket left behind
// is taken over; a peer that sends too much or nothing is dropped without stopping the server; and the
// links a start brings are read strictly.

#include "common/worker_task.h"
#include "platform/launch_links.h"
#include "platform/single_instance.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace dorvalink;
using namespace std::chrono_literals;
using platform::HandOverResult;
using platform::SingleInstanceOptions;
using platform::SingleInstanceServer;

namespace {

// Exercises the hand-over through a real Unix socket in a temporary folder. The server lives on
// the test's own thread, while each sender that needs an answer blocks on a worker, and runTask
// keeps this thread's event loop turning until that worker is done. Misbehaving peers are played
// by a raw socket client, because handOverToRunningInstance refuses to send an overlong message
// itself. The link tests at the end need no socket: they check which arguments and message bytes
// count as an app link.
class SingleInstanceTest : public ::testing::Test {
protected:
    SingleInstanceOptions options() const
    {
        SingleInstanceOptions result;
        result.socketPath = folder.filePath(QStringLiteral("dorvalink.sock"));
        result.timeout = 2s;
        result.maximumMessageBytes = 256;
        return result;
    }

    // The later start runs on a thread of its own, as it would in its own process: the running app's
    // event loop must go on to answer it.
    HandOverResult handOverFromAnotherStart(const QByteArray& message, SingleInstanceOptions sender = {})
    {
        // A socket path equal to the default one means the caller named no sender, and then the
        // whole struct is replaced by options(), not just its path. A test that wants its own
        // limits must therefore set the path too, as the quick options do by starting from
        // options().
        if (sender.socketPath == SingleInstanceOptions().socketPath)
            sender = options();
        return test::runTask(
            runOnWorker([sender, message] { return platform::handOverToRunningInstance(sender, message); }));
    }

    test::TempDir folder;
};

// A raw client of the socket that sends what it is given and reports whether an answer came.
bool sendRaw(const QString& path, const QByteArray& bytes, std::chrono::milliseconds wait)
{
    // The raw client writes bytes without any of the checks or framing of the real sender, so it
    // can send what that one would refuse.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed because only the path's own bytes are copied in below, without a terminating null.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    bool answered = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // With no bytes the client connects and stays silent, which is the case of a peer that
        // never speaks. MSG_NOSIGNAL turns a connection the server has already closed into an
        // error return; otherwise SIGPIPE would end the whole test program.
        if (!bytes.isEmpty())
            (void)::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        timeval limit{0, int(std::chrono::microseconds(wait).count())};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char buffer[4];
        // Only received bytes count as an answer. A connection closed by the server gives 0 and an
        // error gives -1, and both are reported as false, as is a connect that failed.
        answered = ::recv(fd, buffer, sizeof buffer, 0) > 0;
    }
    ::close(fd);
    return answered;
}

// The raw client on a thread of its own, while this thread's event loop serves it.
bool sendRawOnThread(const QString& path, const QByteArray& bytes, std::chrono::milliseconds wait)
{
    return test::runTask(runOnWorker([=] { return sendRaw(path, bytes, wait); }));
}

TEST_F(SingleInstanceTest, ALaterStartHandsItsLinkOrItsWishToBeSeenToTheRunningOne)
{
    // Called directly on this thread, which works only because no server exists yet that would
    // need this event loop to answer.
    EXPECT_EQ(platform::handOverToRunningInstance(options(), "x"), HandOverResult::noInstance)
        << "nobody runs yet";
    SingleInstanceServer server(options());
    ASSERT_TRUE(server.listen()) << server.errorString().toStdString();
    EXPECT_EQ(QFileInfo(options().socketPath).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther
                                                               | QFile::WriteOther),
              QFile::Permissions()) << "only the owner may connect";
    // The spy must be connected before the first hand-over, as it records only signals emitted
    // after its creation.
    QSignalSpy received(&server, &SingleInstanceServer::messageReceived);

    const QByteArray link = "dorvalink://login-callback?code=abc";
    EXPECT_EQ(handOverFromAnotherStart(link), HandOverResult::handedOver);
    EXPECT_EQ(handOverFromAnotherStart({}), HandOverResult::handedOver);
    // Read without further waiting: the server must have emitted both signals by the time the
    // sender's task has ended. The empty message counts as well, unlike a peer that connects and
    // sends nothing.
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0][0].toByteArray(), link);
    EXPECT_EQ(received[1][0].toByteArray(), QByteArray());

    SingleInstanceServer second(options());
    EXPECT_FALSE(second.listen()) << "a second server never takes a live socket";
    // Had the second server removed or rebound the socket path on its failed listen, this message
    // would miss the first one and the count would stay at 2.
    EXPECT_EQ(handOverFromAnotherStart("dorvalink://again"), HandOverResult::handedOver);
    EXPECT_EQ(received.size(), 3) << "the first server still serves";
}

TEST_F(SingleInstanceTest, ASocketLeftBehindIsTakenOver)
{
    {
        // An app that died leaves its socket file with nobody listening.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(options().socketPath);
        std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
        // Binding creates the socket file, and closing the descriptor does not remove it. As
        // listen is never called, a later connect finds the file but is refused.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    ASSERT_TRUE(QFileInfo::exists(options().socketPath));
    // A refused connection must read the same as a missing file, so that the start goes on to
    // become the server itself.
    EXPECT_EQ(platform::handOverToRunningInstance(options(), {}), HandOverResult::noInstance);
    SingleInstanceServer server(options());
    ASSERT_TRUE(server.listen()) << server.errorString().toStdString();
    QSignalSpy received(&server, &SingleInstanceServer::messageReceived);
    EXPECT_EQ(handOverFromAnotherStart("dorvalink://after"), HandOverResult::handedOver);
    EXPECT_EQ(received.size(), 1);
}

TEST_F(SingleInstanceTest, PeersThatSendTooMuchOrNothingAreDroppedAndTheServerGoesOn)
{
    SingleInstanceOptions quick = options();
    // The silent peers are held until the server's limit runs out, so this value largely sets how
    // long the test takes.
    quick.timeout = 300ms;
    SingleInstanceServer server(quick);
    ASSERT_TRUE(server.listen());
    QSignalSpy received(&server, &SingleInstanceServer::messageReceived);

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The limit is 256 bytes: the first case is one over it although its line does end, and the
    // second goes far past it with no line end at all. The last two stay below the limit and never
    // complete a line, so only the time limit can drop them.
    const Case cases[] = {
        {"a line longer than the limit", QByteArray(257, 'a') + '\n'},
        {"a long message without a line end", QByteArray(4096, 'b')},
        {"nothing at all until the time is up", QByteArray()},
        {"half a line, then silence", QByteArray("dorvalink://half")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(sendRawOnThread(quick.socketPath, c.bytes, 2s));
    }
    EXPECT_EQ(received.size(), 0);
    // The sender refuses to send what the server would drop.
    EXPECT_EQ(platform::handOverToRunningInstance(quick, QByteArray(257, 'c')), HandOverResult::failed);
    // With the refusal of 257 bytes above, this fixes the limit as inclusive. It also shows that
    // the same server still answers after four dropped peers.
    EXPECT_EQ(handOverFromAnotherStart(QByteArray(256, 'd'), quick), HandOverResult::handedOver)
        << "a message of exactly the limit passes";
    EXPECT_EQ(received.size(), 1);
}

TEST(LaunchLinks, OnlyValidAppLinksAreTaken)
{
    // The flag and the web address are passed over, and the first app link wins over the second.
    EXPECT_EQ(platform::appLinkOfArguments({"dorvalink", "--flag", "https://example.com", "dorvalink://login-callback?code=1",
                                            "dorvalink://second"}),
              QUrl("dorvalink://login-callback?code=1"));
    // The first argument is the program's name and is never taken as a link, even when it looks
    // like one.
    EXPECT_EQ(platform::appLinkOfArguments({"dorvalink://as-program-name"}), std::nullopt);
    EXPECT_EQ(platform::appLinkOfArguments({"dorvalink"}), std::nullopt);

    struct Case {
        const char* name;
        QByteArray message;
        std::optional<QUrl> link;
    };
    // QUrl lower-cases the scheme while parsing, so the upper-case message equals the lower-case
    // link. The bytes ff and fe cannot occur in UTF-8, so that message is refused as a whole and
    // not repaired with replacement characters.
    const Case cases[] = {
        {"empty: come to the front", {}, std::nullopt},
        {"a callback link", "dorvalink://login-callback?code=a%20b", QUrl("dorvalink://login-callback?code=a%20b")},
        {"upper-case scheme", "DORVALINK://login-callback", QUrl("dorvalink://login-callback")},
        {"another scheme", "https://dorvalink.app/login-callback", std::nullopt},
        {"not UTF-8", QByteArray("dorvalink://x?c=\xff\xfe"), std::nullopt},
        {"not a URL", "dorvalink://[broken", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::appLinkOfMessage(c.message), c.link);
    }
    const QUrl korean(QStringLiteral("dorvalink://login-callback?next=한글"));
    EXPECT_EQ(platform::appLinkOfMessage(platform::handOverMessageFor(korean)), korean) << "the round trip";
    // No link becomes the empty message, which the first case above reads back as no link.
    EXPECT_TRUE(platform::handOverMessageFor(std::nullopt).isEmpty());
}

} // namespace

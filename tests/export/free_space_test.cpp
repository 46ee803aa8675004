/*
 * Checks how free disk space is worked out, asked for and judged. The first tests cover the
 * platform layer: turning block counts into bytes, asking about real folders, and giving up on a
 * reader that hangs. The later ones put FakeProbe in its place to check the two callers above it,
 * which treat a failed query differently: ensureFreeSpace lets the export go on, while
 * estimateStorage passes the error to its caller.
 */
#include "common/errors.h"
#include "engine/pdf_errors.h"
#include "export/free_space_check.h"
#include "platform/free_space.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>

using namespace dorvalink;
using namespace dorvalink::exporting;
using dorvalink::test::runTask;
using dorvalink::test::TempDir;

TEST(FreeSpaceTest, CountsAvailableBlocksInWholeKibibytes)
{
    struct Case {
        std::uint64_t blocks;
        std::uint64_t blockSize;
        std::optional<std::int64_t> expected;
    };
    // The product is rounded up to a multiple of 1024, so 3 x 512 = 1536 becomes 2048. A result
    // that does not fit a signed 64-bit number gives no value instead of wrapping round; the last
    // row, 2^63 - 4096 bytes, still fits.
    const Case cases[] = {
        {250, 4096, 1'024'000},
        {0, 4096, 0},
        {1, 512, 1024}, // half a KiB shows as a whole one
        {3, 512, 2048},
        {7, 0, 0},
        {std::uint64_t(1) << 53, 1024, std::nullopt}, // 2^63 bytes
        {std::numeric_limits<std::uint64_t>::max(), 4096, std::nullopt},
        {(std::uint64_t(1) << 51) - 1, 4096, std::numeric_limits<std::int64_t>::max() - 4095},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::availableBytesOf(c.blocks, c.blockSize), c.expected) << c.blocks << " x " << c.blockSize;
}

TEST(FreeSpaceTest, AsksTheSystemAndGivesNoneWhenItCannot)
{
    TempDir dir;
    const auto free = runTask(platform::freeBytesOfVolume(dir.path()));
    ASSERT_TRUE(free.has_value()) << "no free space for " << dir.path().toStdString();
    EXPECT_GT(*free, 0);
    EXPECT_EQ(*free % 1024, 0);

    // A folder that does not exist gives no value rather than an exception.
    EXPECT_EQ(runTask(platform::freeBytesOfVolume(dir.filePath(QStringLiteral("missing")))), std::nullopt);
}

TEST(FreeSpaceTest, AFolderNamedLikeAnOptionIsAskedAsAFolder)
{
    TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("-h"))));
    const QString previous = QDir::currentPath();
    // The folder has to be passed as the bare relative name "-h", since an absolute path would not
    // begin with a dash. That needs the working directory moved, and it is put back before the
    // check.
    QDir::setCurrent(dir.path());
    const auto free = runTask(platform::freeBytesOfVolume(QStringLiteral("-h")));
    QDir::setCurrent(previous);
    EXPECT_TRUE(free.has_value());
}

TEST(FreeSpaceTest, AReaderThatHangsIsGivenUpOnAfterTheTimeLimit)
{
    // Stands for a mount whose server is gone: the reader returns only once the test lets it.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        QByteArray asked;
    };
    // Held by shared pointer and copied into the reader, because the abandoned thread may still be
    // using the gate when this function has returned.
    const auto gate = std::make_shared<Gate>();
    const platform::VolumeFreeBytesReader hanging = [gate](const QByteArray& folder) -> std::optional<std::int64_t> {
        std::unique_lock lock(gate->mutex);
        gate->asked = folder;
        gate->opened.wait(lock, [&] { return gate->open; });
        return 1;
    };
    TempDir dir;
    // The reader is still blocked when the wait ends after 100 ms. A timeout is thrown as
    // StateError, unlike a reader that fails, which gives no value.
    EXPECT_THROW(runTask(platform::freeBytesOfVolume(dir.path(), {hanging, std::chrono::milliseconds(100)})), StateError);
    {
        std::lock_guard lock(gate->mutex);
        // The reader receives the path in the file system's own encoding, not as a QString.
        EXPECT_EQ(gate->asked, QFile::encodeName(dir.path()));
        // Set under the mutex and tested by the wait's predicate, so the reader cannot miss it,
        // even if the notification comes first.
        gate->open = true;
    }
    gate->opened.notify_all();

    // The hung thread held nothing the next question needs.
    const platform::VolumeFreeBytesReader quick = [](const QByteArray&) -> std::optional<std::int64_t> { return 4096; };
    EXPECT_EQ(runTask(platform::freeBytesOfVolume(dir.path(), {quick, std::chrono::milliseconds(100)})), 4096);
    const platform::VolumeFreeBytesReader failing = [](const QByteArray&) -> std::optional<std::int64_t> {
        throw std::runtime_error("no answer");
    };
    EXPECT_EQ(runTask(platform::freeBytesOfVolume(dir.path(), {failing, std::chrono::milliseconds(100)})), std::nullopt);
}

namespace {

// A probe with fixed answers per folder that counts how often each folder is asked; a folder it does not
// know fails like a timed-out query.
struct FakeProbe {
    std::map<QString, std::optional<std::int64_t>> answers;
    // Shared with the probes handed out, so the counts can be read here afterwards and keep adding
    // up over several calls.
    std::shared_ptr<std::map<QString, int>> asked = std::make_shared<std::map<QString, int>>();

    FreeBytesProbe probe() const
    {
        return [answers = answers, asked = asked](const QString& folder) -> QCoro::Task<std::optional<std::int64_t>> {
            ++(*asked)[folder];
            const auto found = answers.find(folder);
            // Thrown inside a coroutine, so the error is kept in the task and reaches whoever
            // awaits it.
            if (found == answers.end())
                throw StateError(QStringLiteral("Free-space query timed out"));
            co_return found->second;
        };
    }
};

} // namespace

TEST(EnsureFreeSpaceTest, NeedsSixteenMebibytesInEveryKnownFolder)
{
    // "/out" has exactly 16 MiB, the least accepted, and "/tmp" is one byte short.
    FakeProbe fake{{{"/out", 16'777'216}, {"/tmp", 16'777'215}, {"/unknown", std::nullopt}}};
    // A folder listed twice is asked once. An unknown amount ("/unknown") and a failed query
    // ("/slow") do not block the export.
    const QStringList enough{"/out", "/out", "/unknown", "/slow"};
    runTask(ensureFreeSpace(enough, kMinFreeBytes, fake.probe()));
    EXPECT_EQ((*fake.asked)["/out"], 1);
    EXPECT_EQ((*fake.asked)["/slow"], 1);

    const QStringList tooLittle{"/out", "/tmp"};
    EXPECT_THROW(runTask(ensureFreeSpace(tooLittle, kMinFreeBytes, fake.probe())), engine::DiskFullException);
}

TEST(StorageEstimateTest, SumsReadableSourcesAndAsksTheOutputFolder)
{
    TempDir dir;
    const QString a = dir.writeFile(QStringLiteral("a.pdf"), QByteArray(1000, 'a'));
    const QString b = dir.writeFile(QStringLiteral("b.pdf"), QByteArray(234, 'b'));
    FakeProbe fake{{{"/out", 5'000}}};

    // The missing file is skipped without an error, which leaves 1000 + 234 = 1234 bytes.
    const QStringList sources{a, dir.filePath(QStringLiteral("gone.pdf")), b};
    const StorageEstimate estimate = runTask(estimateStorage(sources, QStringLiteral("/out"), fake.probe()));
    EXPECT_EQ(estimate.sourceBytesTotal, 1234);
    EXPECT_EQ(estimate.freeBytes, 5'000);

    const StorageEstimate withoutFolder = runTask(estimateStorage(sources, std::nullopt, fake.probe()));
    EXPECT_EQ(withoutFolder.freeBytes, std::nullopt);
    // Still 1 from the first estimate: without an output folder the probe is not asked.
    EXPECT_EQ((*fake.asked)["/out"], 1);

    EXPECT_THROW(runTask(estimateStorage(sources, QStringLiteral("/slow"), fake.probe())), StateError);
}

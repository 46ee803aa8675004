#include "platform/free_space.h"

#include "common/errors.h"
#include "platform/file_entries.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <future>
#include <limits>
#include <system_error>
#include <thread>

#include <sys/statvfs.h>

namespace dorvalink::platform {
namespace {

struct VolumeReading {
    bool timedOut = false;
    std::optional<std::int64_t> freeBytes;
};

// Runs on a pool thread: the reader gets a detached thread of its own, which owns everything it touches,
// so a reader stuck in the kernel never holds a pool thread or the caller past the time limit.
VolumeReading readWithin(const VolumeFreeBytesReader& reader, const QByteArray& nativeFolder,
                         std::chrono::milliseconds timeout)
{
    std::packaged_task<std::optional<std::int64_t>()> reading([reader, nativeFolder] { return reader(nativeFolder); });
    std::future<std::optional<std::int64_t>> answer = reading.get_future();
    try {
        std::thread(std::move(reading)).detach();
    } catch (const std::system_error&) {
        return {}; // no thread to ask on: the free space is unknown
    }
    if (answer.wait_for(timeout) != std::future_status::ready)
        return {true, std::nullopt};
    try {
        return {false, answer.get()};
    } catch (...) {
        return {};
    }
}

} // namespace

std::optional<std::int64_t> availableBytesOf(std::uint64_t availableBlocks, std::uint64_t blockSize)
{
    constexpr std::uint64_t kKiB = 1024;
    constexpr std::uint64_t kMaxKiB = std::uint64_t(std::numeric_limits<std::int64_t>::max()) / kKiB;
    if (blockSize != 0 && availableBlocks > std::numeric_limits<std::uint64_t>::max() / blockSize)
        return std::nullopt;
    const std::uint64_t kibibytes = (availableBlocks * blockSize + kKiB - 1) / kKiB;
    if (kibibytes > kMaxKiB)
        return std::nullopt;
    return static_cast<std::int64_t>(kibibytes * kKiB);
}

std::optional<std::int64_t> readVolumeFreeBytes(const QByteArray& nativeFolder)
{
    struct statvfs volume {};
    if (::statvfs(nativeFolder.constData(), &volume) != 0)
        return std::nullopt;
    const std::uint64_t blockSize = volume.f_frsize != 0 ? volume.f_frsize : volume.f_bsize;
    return availableBytesOf(volume.f_bavail, blockSize);
}

QCoro::Task<std::optional<std::int64_t>> freeBytesOfVolume(QString folder, VolumeQuery query)
{
    QFuture<VolumeReading> asking = QtConcurrent::run(readWithin, query.reader, nativePath(folder), query.timeout);
    const VolumeReading reading = co_await asking;
    if (reading.timedOut)
        throw StateError(QStringLiteral("Free-space query timed out: %1").arg(folder));
    co_return reading.freeBytes;
}

} // namespace dorvalink::platform

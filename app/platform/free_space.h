#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace dorvalink::platform {

// Reads the free bytes of the volume that holds a folder (its native path); none when it cannot tell.
// May block for as long as the file system makes it wait.
using VolumeFreeBytesReader = std::function<std::optional<std::int64_t>(const QByteArray& nativeFolder)>;

// The system's reader: statvfs, the space an unprivileged user may fill.
std::optional<std::int64_t> readVolumeFreeBytes(const QByteArray& nativeFolder);

// How the free space of a volume is asked: the reader (always the system's outside tests) and how long it
// may take before the answer is given up on.
struct VolumeQuery {
    VolumeFreeBytesReader reader = readVolumeFreeBytes;
    std::chrono::milliseconds timeout{3000};
};

// Free bytes of the volume that holds `folder`, in whole KiB. The reader runs on a thread of its own, so
// a mount that hangs holds that thread only: past the time limit the call fails with a StateError while
// the thread is left to end whenever the system lets it. A folder that cannot be asked gives none.
QCoro::Task<std::optional<std::int64_t>> freeBytesOfVolume(QString folder, VolumeQuery query = {});

// The bytes of `availableBlocks` blocks of `blockSize` bytes, rounded up to a whole KiB as "df -k" shows
// them; none when that does not fit in 64 bits.
std::optional<std::int64_t> availableBytesOf(std::uint64_t availableBlocks, std::uint64_t blockSize);

} // namespace dorvalink::platform

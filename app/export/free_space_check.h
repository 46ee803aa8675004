#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace dorvalink::exporting {

// The room a run needs in the output folder and in the temporary folder before it starts.
inline constexpr std::int64_t kMinFreeBytes = 16 * 1024 * 1024;

// Free bytes of the volume that holds a folder; none when unknown. May fail (a time-out).
using FreeBytesProbe = std::function<QCoro::Task<std::optional<std::int64_t>>(const QString& folder)>;

// The probe that asks the system (statvfs, on a thread of its own with a time limit).
FreeBytesProbe systemFreeBytesProbe();

// Fails with DiskFullException when the volume of any of the folders has less than `minBytes` free. Each
// distinct folder is asked once, in order; a folder whose free space is unknown (or whose query fails)
// never blocks. An empty probe means the system probe.
QCoro::Task<void> ensureFreeSpace(QStringList folders, std::int64_t minBytes = kMinFreeBytes,
                                  FreeBytesProbe probe = {});

// What the bottom bar's size estimate shows: the sources' total size and the output folder's free space.
struct StorageEstimate {
    std::int64_t sourceBytesTotal = 0;
    std::optional<std::int64_t> freeBytes;
};

// Sums the sizes of the sources (a file whose size cannot be read is left out) and asks the free space of
// the output folder when there is one. A failing free-space query fails the estimate, so that the caller
// keeps its previous one.
QCoro::Task<StorageEstimate> estimateStorage(QStringList sourcePaths, std::optional<QString> outputDirectory,
                                             FreeBytesProbe probe = {});

} // namespace dorvalink::exporting

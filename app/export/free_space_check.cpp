/*
 * Asks how much room the disks have, either to stop a run or to inform the user. Both coroutines
 * use the caller's probe or the system one, but treat its failure differently: ensureFreeSpace
 * skips that folder, while estimateStorage lets the exception through.
 */
#include "export/free_space_check.h"

#include "engine/pdf_errors.h"
#include "platform/file_entries.h"
#include "platform/free_space.h"

#include <QSet>

#include <limits>
#include <sys/stat.h>

namespace dorvalink::exporting {
namespace {

std::optional<std::int64_t> fileSize(const QString& path)
{
    struct stat status {};
    if (::stat(platform::nativePath(path).constData(), &status) != 0)
        return std::nullopt;
    return static_cast<std::int64_t>(status.st_size);
}

// Compares by subtraction so that the check itself cannot overflow; this relies on b not being
// negative, which holds for file sizes.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max() : a + b;
}

} // namespace

FreeBytesProbe systemFreeBytesProbe()
{
    return [](const QString& folder) { return platform::freeBytesOfVolume(folder); };
}

QCoro::Task<void> ensureFreeSpace(QStringList folders, std::int64_t minBytes, FreeBytesProbe probe)
{
    if (!probe)
        probe = systemFreeBytesProbe();
    QSet<QString> asked;
    for (const QString& folder : folders) {
        // Folders are compared by their path text, so two folders on one volume are each asked.
        if (asked.contains(folder))
            continue;
        asked.insert(folder);
        std::optional<std::int64_t> free;
        try {
            QCoro::Task<std::optional<std::int64_t>> query = probe(folder);
            free = co_await std::move(query);
        } catch (...) {
            continue; // unknown free space never blocks
        }
        // Thrown outside the try block, whose catch would otherwise swallow it. Exactly minBytes
        // free is enough.
        if (free && *free < minBytes)
            throw engine::DiskFullException();
    }
}

QCoro::Task<StorageEstimate> estimateStorage(QStringList sourcePaths, std::optional<QString> outputDirectory,
                                             FreeBytesProbe probe)
{
    if (!probe)
        probe = systemFreeBytesProbe();
    StorageEstimate estimate;
    for (const QString& source : sourcePaths) {
        if (const auto size = fileSize(source))
            estimate.sourceBytesTotal = saturatingAdd(estimate.sourceBytesTotal, *size);
    }
    if (outputDirectory) {
        QCoro::Task<std::optional<std::int64_t>> query = probe(*outputDirectory);
        // Stays empty without an output folder or when the probe does not know.
        estimate.freeBytes = co_await std::move(query);
    }
    co_return estimate;
}

} // namespace dorvalink::exporting

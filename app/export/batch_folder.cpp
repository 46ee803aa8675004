/*
 * Creates a new, time-stamped folder for one export run and returns its path. The output folder is
 * created first, then mkdir is tried on one candidate name after another until one succeeds.
 */
#include "export/batch_folder.h"

#include "common/errors.h"
#include "platform/file_entries.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace dorvalink::exporting {

QString batchFolderName(const QDateTime& localTime)
{
    return QStringLiteral("dorvalink_") + localTime.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

QString createBatchFolder(const std::optional<QString>& outputDirectory, const QDateTime& now)
{
    if (!outputDirectory)
        throw StateError(QStringLiteral("출력 폴더가 선택되지 않았습니다."));

    std::error_code parentError;
    std::filesystem::create_directories(platform::nativePath(*outputDirectory).toStdString(), parentError);
    if (parentError)
        throw FileSystemError(QStringLiteral("Create output folder, path = '%1'").arg(*outputDirectory),
                              parentError.value());

    const QString base = *outputDirectory + QLatin1Char('/') + batchFolderName(now);
    QString candidate = base;
    for (int n = 2;; ++n) {
        // mkdir both tests and takes the name in one step, so no other run can slip in between; a
        // plain file of that name also counts as taken.
        if (::mkdir(platform::nativePath(candidate).constData(), 0777) == 0)
            return candidate;
        const int osError = errno;
        // Only a taken name is worth another try; any other error would repeat forever.
        if (osError != EEXIST)
            throw FileSystemError(QStringLiteral("Create batch folder, path = '%1'").arg(candidate), osError);
        // Built from the base each time, giving "_2" and then "_3", not "_2_3".
        candidate = base + QStringLiteral("_%1").arg(n);
    }
}

} // namespace dorvalink::exporting

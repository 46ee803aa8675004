#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace dorvalink::exporting {

// "dorvalink_" + the local date and time as YYYY-MM-DD_HH-MM-SS.
QString batchFolderName(const QDateTime& localTime);

// Creates the run's batch folder inside the output folder (with any missing parents of the output folder)
// and returns its path. The folder is taken by creating it exclusively: when the name is already there,
// "_2", "_3" … are tried, so two runs never share a folder even within one second. Without an output folder
// it fails with a StateError; a file-system failure gives a FileSystemError with errno.
QString createBatchFolder(const std::optional<QString>& outputDirectory,
                          const QDateTime& now = QDateTime::currentDateTime());

} // namespace dorvalink::exporting

#pragma once

// The names a backup is suggested under when it is saved: the kind of backup and the local time it was made.

#include <QDateTime>
#include <QString>

namespace dorvalink::backup {

enum class BackupFileKind {
    full,
    share,
    beforeRestore, // the safety backup of the workspace a replace is about to overwrite
};

// "<year><MM><dd>-<HH><mm><ss>" of the local date and time: the year as a plain number, the other fields
// two digits each, the hour on the 24-hour clock.
QString backupFileTimestamp(const QDateTime& localTime);

// "dorvalink-full-", "dorvalink-share-" or "dorvalink-before-restore-", the timestamp, ".wsbackup".
QString backupFileName(BackupFileKind kind, const QString& timestamp);

} // namespace dorvalink::backup

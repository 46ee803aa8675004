/*
 * Builds the suggested file name of a backup from a prefix for its kind, a timestamp and the
 * extension.
 */
#include "backup/backup_file_names.h"

namespace dorvalink::backup {

namespace {

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

QString fileNamePrefix(BackupFileKind kind)
{
    switch (kind) {
    case BackupFileKind::full:
        return QStringLiteral("dorvalink-full-");
    case BackupFileKind::share:
        return QStringLiteral("dorvalink-share-");
    case BackupFileKind::beforeRestore:
        return QStringLiteral("dorvalink-before-restore-");
    }
    // Reached only by a value outside the enum; leaving out a default lets the compiler warn about
    // an unhandled kind.
    return {};
}

} // namespace

// 5 March 2024, 09:07:02 gives "20240305-090702". No time zone is converted, so the caller passes
// local time.
QString backupFileTimestamp(const QDateTime& localTime)
{
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    return QString::number(date.year()) + twoDigits(date.month()) + twoDigits(date.day()) + QLatin1Char('-')
           + twoDigits(time.hour()) + twoDigits(time.minute()) + twoDigits(time.second());
}

QString backupFileName(BackupFileKind kind, const QString& timestamp)
{
    return fileNamePrefix(kind) + timestamp + QStringLiteral(".wsbackup");
}

} // namespace dorvalink::backup

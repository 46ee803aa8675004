#pragma once

// The ZIP archive inside a backup: exactly "manifest.json" and "workspace.json", regular files, deflated.
// Archives come from outside, so reading checks the entries before it inflates any and inflates each only
// up to the size its directory declares.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

namespace dorvalink::backup {

inline const char kManifestEntryName[] = "manifest.json";
inline const char kWorkspaceEntryName[] = "workspace.json";
inline constexpr qint64 kMaxBackupContentBytes = 32 * 1024 * 1024;

struct BackupArchiveEntry {
    QByteArray name; // as stored
    QByteArray bytes;
};

// The entries of an archive that passed the checks, in stored order.
struct BackupArchive {
    QList<BackupArchiveEntry> entries;
};

// manifest.json, then workspace.json: mode 0644 regular files, deflated, dated `modified`.
QByteArray writeBackupZip(const QByteArray& manifest, const QByteArray& workspace, const QDateTime& modified);

// Refusals (FormatError): not a ZIP, or an entry inflating to more or fewer bytes than declared or failing
// its CRC: "ZIP 백업 파일이 손상되었습니다."; not exactly two entries, an entry that is no regular file
// or has another name: "백업 ZIP에 허용되지 않은 항목이 있습니다."; declared sizes above 32 MiB in sum:
// "압축을 푼 백업 크기가 허용 범위를 넘습니다.".
BackupArchive readBackupZip(QByteArrayView zip);

// The bytes of the first entry named `name`, else "<name> 항목이 없습니다.".
QByteArray readRequiredEntry(const BackupArchive& archive, const char* name);

} // namespace dorvalink::backup

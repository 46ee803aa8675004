#pragma once

// manifest.json: what the archive claims about itself (format, schema version, kind, time of writing, the
// writing app and platform, the digest of workspace.json and the item counts).

#include "common/json.h"
#include "data/workspace_bundle.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

namespace dorvalink::backup {

inline constexpr char kBackupFormatName[] = "dorvalink-workspace-backup";
inline constexpr int kBackupSchemaVersion = 1;
// The platform this build writes into its backups.
inline constexpr char kBackupSourcePlatform[] = "Linux";

QString backupKindName(data::WorkspaceBackupKind kind);

// SHA-256 as 64 lower-case hexadecimal digits.
QString sha256Hex(QByteArrayView bytes);

struct BackupManifestFields {
    data::WorkspaceBackupKind kind = data::WorkspaceBackupKind::full;
    QDateTime createdAt; // written in UTC with milliseconds and "Z"
    QString createdByVersion;
    QString workspaceSha256;
};

// Keys in their fixed order; the counts are taken from `bundle`.
Json backupManifestToJson(const BackupManifestFields& fields, const data::WorkspaceBundle& bundle);

// "counts" must be an object ("백업 항목 수 정보가 없습니다.") whose four numbers equal the bundle's
// ("백업 항목 수 정보가 실제 내용과 다릅니다.").
void checkManifestCounts(const Json& manifest, const data::WorkspaceBundle& bundle);

} // namespace dorvalink::backup

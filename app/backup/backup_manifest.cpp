/*
 * Builds the manifest of a backup and later compares its item counts with the bundle that was
 * read. Writer and checker take their keys and numbers from the same helper, so the two cannot
 * drift apart.
 */
#include "backup/backup_manifest.h"

#include "common/errors.h"
#include "data/json_fields.h"

#include <QCryptographicHash>

#include <array>
#include <utility>

namespace dorvalink::backup {

using data::WorkspaceBundle;

namespace {

// A key added here is written to new manifests and also demanded from every manifest checked,
// including those of existing backups that lack it.
std::array<std::pair<const char*, qsizetype>, 4> bundleCounts(const WorkspaceBundle& bundle)
{
    return {{{"contacts", bundle.library.contacts.size()},
             {"groups", bundle.library.groups.size()},
             {"presets", bundle.presets.size()},
             {"taskRecipients", bundle.taskRecipientIds.size()}}};
}

} // namespace

QString backupKindName(data::WorkspaceBackupKind kind)
{
    // Every value other than full is written as "share".
    return kind == data::WorkspaceBackupKind::full ? QStringLiteral("full") : QStringLiteral("share");
}

QString sha256Hex(QByteArrayView bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

Json backupManifestToJson(const BackupManifestFields& fields, const WorkspaceBundle& bundle)
{
    Json counts = Json::object();
    for (const auto& [key, count] : bundleCounts(bundle))
        counts[key] = count;

    Json manifest = Json::object();
    manifest["format"] = kBackupFormatName;
    manifest["schemaVersion"] = kBackupSchemaVersion;
    manifest["kind"] = jsonString(backupKindName(fields.kind));
    // Converting to UTC first yields the "Z" suffix: 09:07:02 at +09:00 is written as
    // 00:07:02.000Z.
    manifest["createdAt"] = jsonString(fields.createdAt.toUTC().toString(Qt::ISODateWithMs));
    manifest["createdByVersion"] = jsonString(fields.createdByVersion);
    manifest["sourcePlatform"] = kBackupSourcePlatform;
    manifest["workspaceSha256"] = jsonString(fields.workspaceSha256);
    manifest["counts"] = std::move(counts);
    return manifest;
}

void checkManifestCounts(const Json& manifest, const WorkspaceBundle& bundle)
{
    const Json* counts = jsonMember(manifest, "counts");
    if (counts == nullptr || !counts->is_object())
        throw FormatError(QStringLiteral("백업 항목 수 정보가 없습니다."));
    for (const auto& [key, count] : bundleCounts(bundle)) {
        const Json* stated = jsonMember(*counts, key);
        const std::optional<double> number = stated == nullptr ? std::nullopt : data::jsonNumber(*stated);
        // A missing or non-numeric count is refused like a wrong one. Further keys in "counts" are
        // not looked at.
        if (!number || *number != double(count))
            throw FormatError(QStringLiteral("백업 항목 수 정보가 실제 내용과 다릅니다."));
    }
}

} // namespace dorvalink::backup

/*
 * Turns a workspace bundle into backup file bytes and back. Writing serialises the workspace once,
 * records its digest in the manifest, zips both and encrypts the ZIP when a password is given.
 * Opening undoes this: the size check and decryption come first, then readArchive checks the
 * manifest step by step before it parses and validates the workspace. Failed checks raise
 * FormatError with a text meant for the user, so their order decides which message a damaged file
 * produces.
 */
#include "backup/workspace_backup_file.h"

#include "backup/backup_container.h"
#include "backup/backup_manifest.h"
#include "backup/backup_reading.h"
#include "backup/backup_zip.h"
#include "backup/bundle_validation.h"
#include "backup/workspace_bundle_json.h"
#include "backup/workspace_bundles.h"
#include "common/errors.h"
#include "common/text.h"

namespace dorvalink::backup {

using data::WorkspaceBackupKind;
using data::WorkspaceBundle;

namespace {

// A file of exactly kMaxBackupFileBytes is still accepted.
void checkFileSize(const QByteArray& file)
{
    if (file.isEmpty() || file.size() > kMaxBackupFileBytes)
        throw FormatError(QStringLiteral("백업 파일 크기가 허용 범위를 벗어났습니다."));
}

void checkFormat(const Json& manifest)
{
    const Json* format = jsonMember(manifest, "format");
    if (format == nullptr || *format != kBackupFormatName)
        throw FormatError(QStringLiteral("dorvalink 백업 파일이 아닙니다."));
}

// Only kBackupSchemaVersion itself passes. A missing or non-integer version is not treated as old:
// it skips the first test and gets the same message as a version that is too new.
void checkSchemaVersion(const Json& manifest)
{
    const Json* member = jsonMember(manifest, "schemaVersion");
    const std::optional<qint64> version = member == nullptr ? std::nullopt : jsonInteger(*member);
    if (version && *version < kBackupSchemaVersion)
        throw FormatError(QStringLiteral("지원하지 않는 구버전 백업입니다."));
    if (!version || *version > kBackupSchemaVersion)
        throw FormatError(QStringLiteral("더 새로운 버전에서 만든 백업은 가져올 수 없습니다."));
}

WorkspaceBackupKind readKind(const Json& manifest)
{
    const Json* kind = jsonMember(manifest, "kind");
    if (kind != nullptr && *kind == "full")
        return WorkspaceBackupKind::full;
    if (kind != nullptr && *kind == "share")
        return WorkspaceBackupKind::share;
    throw FormatError(QStringLiteral("지원하지 않는 백업 종류입니다."));
}

// The time is only checked for being a valid ISO date; it is not carried into OpenedBackup.
void checkCreatedAt(const Json& manifest)
{
    const QString createdAt = readRequiredText(manifest, "createdAt");
    if (!QDateTime::fromString(createdAt, Qt::ISODateWithMs).isValid())
        throw FormatError(QStringLiteral("백업 생성 시각이 잘못되었습니다."));
}

// The digest is taken over the raw entry bytes before any parsing, so even a change of whitespace
// in the JSON is refused.
QByteArray checkedWorkspaceEntry(const BackupArchive& archive, const Json& manifest)
{
    QByteArray workspace = readRequiredEntry(archive, kWorkspaceEntryName);
    if (sha256Hex(workspace) != readRequiredText(manifest, "workspaceSha256"))
        throw FormatError(QStringLiteral("백업 내용의 무결성 검사가 실패했습니다."));
    return workspace;
}

// `encrypted` tells whether the ZIP came out of an encrypted container. It is passed in because
// the ZIP bytes no longer show it.
OpenedBackup readArchive(const QByteArray& zip, bool encrypted)
{
    const BackupArchive archive = readBackupZip(zip);
    const Json manifest = decodeBackupJsonObject(readRequiredEntry(archive, kManifestEntryName));
    checkFormat(manifest);
    checkSchemaVersion(manifest);
    const WorkspaceBackupKind kind = readKind(manifest);
    // Mirrors the refusal in encodeWorkspaceBackup: a full backup is accepted only from an
    // encrypted file.
    if (kind == WorkspaceBackupKind::full && !encrypted)
        throw FormatError(QStringLiteral("암호화되지 않은 전체 백업은 가져올 수 없습니다."));
    checkCreatedAt(manifest);
    const QByteArray workspace = checkedWorkspaceEntry(archive, manifest);

    OpenedBackup opened;
    // The kind comes from the manifest, so readKind has to succeed before the workspace can be
    // parsed.
    opened.bundle = workspaceBundleFromJson(decodeBackupJsonObject(workspace), kind);
    validateWorkspaceBundle(opened.bundle);
    checkManifestCounts(manifest, opened.bundle);
    opened.encrypted = encrypted;
    // Both texts are required as well, but they are read last, so a fault in the content is
    // reported before a missing one of these.
    opened.createdByVersion = readRequiredText(manifest, "createdByVersion");
    opened.sourcePlatform = readRequiredText(manifest, "sourcePlatform");
    return opened;
}

} // namespace

// The parameters are taken by value because the coroutine may be suspended during encryption,
// after the caller's own objects have gone. The refusals are thrown inside the coroutine and reach
// the caller when it awaits the task.
QCoro::Task<QByteArray> encodeWorkspaceBackup(WorkspaceBundle bundle, QString appVersionText,
                                              std::optional<QString> password, BackupWriting writing)
{
    if (bundle.kind == WorkspaceBackupKind::full && !password)
        throw FormatError(QStringLiteral("전체 이전용 백업은 암호화해야 합니다."));
    // Counts code points, not UTF-16 units: six emoji outside the basic plane have a QString
    // length of 12 but count as 6 and are refused. An empty password that is set also fails here
    // and does not turn encryption off.
    if (password && codePointLength(*password) < kMinBackupPasswordCodePoints)
        throw FormatError(QStringLiteral("백업 암호는 12자 이상이어야 합니다."));

    const WorkspaceBundle normalized = normalizeBundleForBackup(bundle);
    validateWorkspaceBundle(normalized);
    // The same bytes are hashed and zipped. Serialising again for either step would risk a digest
    // that does not match the entry.
    const QByteArray workspace = dumpJsonUtf8(workspaceBundleToJson(normalized));
    BackupManifestFields fields;
    fields.kind = normalized.kind;
    fields.createdAt = writing.createdAt;
    fields.createdByVersion = appVersionText;
    fields.workspaceSha256 = sha256Hex(workspace);
    const QByteArray manifest = dumpJsonUtf8(backupManifestToJson(fields, normalized));
    QByteArray zip = writeBackupZip(manifest, workspace, writing.createdAt);
    // Only a bundle that is not a full backup gets here without a password, as the first check has
    // refused the others.
    if (!password)
        co_return zip;
    auto encrypting = encryptBackupContainer(std::move(zip), *password, writing.kdf, writing.random);
    QByteArray container = co_await std::move(encrypting);
    co_return container;
}

QCoro::Task<OpenedBackup> openWorkspaceBackup(QByteArray file, std::optional<QString> password)
{
    // Comes first so that neither container detection nor decryption has to deal with an empty or
    // oversized file.
    checkFileSize(file);
    const bool encrypted = isEncryptedBackup(file);
    if (!encrypted)
        co_return readArchive(file, false);
    auto decrypting = decryptBackupContainer(std::move(file), password.value_or(QString()));
    const QByteArray zip = co_await std::move(decrypting);
    co_return readArchive(zip, true);
}

} // namespace dorvalink::backup
